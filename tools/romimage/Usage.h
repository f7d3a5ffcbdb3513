// The tool's help text.
#pragma once

extern const char* const romimageUsage;
