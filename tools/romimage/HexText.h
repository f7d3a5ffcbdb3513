// Numbers as the tool shows them: offsets and 16-bit fields in hexadecimal.
#pragma once

#include <string>

std::string hexOffset(unsigned long offset); // 0xFF4000
std::string hexWord(unsigned short value);   // 0x0130, always four digits
