#include "pc/link/windows/BridgeSettings.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

#include "cmake/SystemFacts.h"

const char bridgeSettingsKey[] = "Software\\Tavrin\\romwright";
const char bridgePasswordValue[] = "BridgePassword";

// The handheld's shipped configuration (the facts file).
static const char* const shippedBridgePassword = facts::shippedBridgePassword;

static bool readStoredBlob(std::vector<BYTE>& blob) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, bridgeSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    bool ok = RegQueryValueExA(key, bridgePasswordValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              type == REG_BINARY && size > 0;
    if (ok) {
        blob.resize(size);
        ok = RegQueryValueExA(key, bridgePasswordValue, nullptr, &type, blob.data(), &size) == ERROR_SUCCESS &&
             type == REG_BINARY;
        blob.resize(size);
    }
    RegCloseKey(key);
    return ok;
}

std::string bridgePassword(BridgePasswordSource* source) {
    BridgePasswordSource ignored;
    BridgePasswordSource& from = source ? *source : ignored;
    from = BridgePasswordSource::shippedDefault;
    std::vector<BYTE> blob;
    if (!readStoredBlob(blob))
        return shippedBridgePassword;

    DATA_BLOB sealed = {static_cast<DWORD>(blob.size()), blob.data()};
    DATA_BLOB plain = {0, nullptr};
    if (!CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain)) {
        from = BridgePasswordSource::unreadable;
        return shippedBridgePassword;
    }
    std::string password(reinterpret_cast<const char*>(plain.pbData), plain.cbData);
    SecureZeroMemory(plain.pbData, plain.cbData);
    LocalFree(plain.pbData);
    from = BridgePasswordSource::setByOwner;
    return password;
}

bool storeBridgePassword(const std::string& password) {
    std::vector<BYTE> bytes(password.begin(), password.end());
    DATA_BLOB plain = {static_cast<DWORD>(bytes.size()), bytes.data()};
    DATA_BLOB sealed = {0, nullptr};
    BOOL protectedOk = CryptProtectData(&plain, L"romwright bridge password", nullptr, nullptr, nullptr,
                                        CRYPTPROTECT_UI_FORBIDDEN, &sealed);
    if (!bytes.empty())
        SecureZeroMemory(bytes.data(), bytes.size());
    if (!protectedOk)
        return false;

    HKEY key;
    bool ok = RegCreateKeyExA(HKEY_CURRENT_USER, bridgeSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr) == ERROR_SUCCESS;
    if (ok) {
        ok = RegSetValueExA(key, bridgePasswordValue, 0, REG_BINARY, sealed.pbData, sealed.cbData) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    LocalFree(sealed.pbData);
    return ok;
}

bool forgetBridgePassword() {
    HKEY key;
    LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, bridgeSettingsKey, 0, KEY_SET_VALUE, &key);
    if (opened == ERROR_FILE_NOT_FOUND)
        return true;
    if (opened != ERROR_SUCCESS)
        return false;
    LONG removed = RegDeleteValueA(key, bridgePasswordValue);
    RegCloseKey(key);
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
}
