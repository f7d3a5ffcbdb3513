// Versions as people write them: "1.30" is major byte 0x01, minor byte 0x30,
// each part in hexadecimal digits, as the PC updater shows them.
#pragma once

#include <string>

// False unless text is two hexadecimal parts of one or two digits around a dot.
bool parseVersionText(const std::string& text, unsigned short& version);

// The PC updater's form: high byte, a dot, low byte, each in hexadecimal
// without padding (0x0130 is "1.30", 0x0105 is "1.5").
std::string versionText(unsigned short version);
