#include "app/settings_keys.h"

#include <string>

#include "framework/profile.h"

namespace tolvik {

namespace {

constexpr const char* kConfig = "config";
constexpr const char* kRomList = "romlist";

}  // namespace

bool SettingsFile::rememberList() const {
    return fw::GetPrivateProfileInt(kConfig, "savelist", 1, path_) != 0;
}

void SettingsFile::storeRememberList(bool remember) {
    fw::WritePrivateProfileString(kConfig, "savelist", std::to_string(remember ? 1 : 0), path_);
}

std::string SettingsFile::romDirectory() const {
    return fw::GetPrivateProfileString(kConfig, "romdir", ".", path_);
}

void SettingsFile::storeRomDirectory(const std::string& directory) {
    fw::WritePrivateProfileString(kConfig, "romdir", directory, path_);
}

int SettingsFile::rememberedCount() const {
    return fw::GetPrivateProfileInt(kRomList, "count", 0, path_);
}

std::string SettingsFile::rememberedPath(int index) const {
    return fw::GetPrivateProfileString(kRomList, std::to_string(index), "", path_);
}

void SettingsFile::storeRememberedList(int count, const std::vector<RememberedRow>& rows) {
    fw::WritePrivateProfileString(kRomList, "count", std::to_string(count), path_);
    for (const RememberedRow& row : rows) {
        fw::WritePrivateProfileString(kRomList, std::to_string(row.index), row.path, path_);
    }
}

}  // namespace tolvik
