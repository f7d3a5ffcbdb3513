/*
 * Formats numbers as text by printing them into small fixed buffers, with upper-case hexadecimal
 * digits.
 */
#include "tools/romimage/HexText.h"

#include <cstdio>

std::string hexOffset(unsigned long offset) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lX", offset);
    return text;
}

std::string hexWord(unsigned short value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}
