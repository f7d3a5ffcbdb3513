// The command bridge's login password, a per-user setting.
//
// It lives under HKEY_CURRENT_USER\Software\Tavrin\romwright as the binary
// value BridgePassword, sealed for the current user with the system's data
// protection, so it never lies in the registry in the clear. Without a stored
// value the shipped default applies. The password is never logged or shown.
#pragma once

#include <string>

extern const char bridgeSettingsKey[];
extern const char bridgePasswordValue[];

// Where the password in use comes from, for the attempt log.
enum class BridgePasswordSource {
    shippedDefault, // none is stored
    setByOwner,     // stored with romwright.exe /password
    unreadable,     // one is stored, but cannot be unsealed for this account
};

// The stored password, or the shipped default when none is stored or the
// stored one cannot be unsealed; source, if given, says which.
std::string bridgePassword(BridgePasswordSource* source = nullptr);

// Seals and stores password for the current user; false if that fails.
bool storeBridgePassword(const std::string& password);

// Removes the stored password, so the shipped default applies again.
bool forgetBridgePassword();
