#pragma once
// The keys of "Tolvik.ini": "config"/"savelist", "config"/"romdir", "romlist"/"count" and
// "romlist"/N. Every read goes to the file; nothing is cached.

#include <string>

#include "image/image_writer.h"

namespace tolvik {

inline constexpr const char* kSettingsFileName = "Tolvik.ini";

class SettingsFile final : public RomListRecorder {
public:
    explicit SettingsFile(std::string path = {}) : path_(std::move(path)) {}
    void setPath(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }

    bool rememberList() const;             // "config"/"savelist", default 1; 0 clears it
    void storeRememberList(bool remember);  // "%i"
    std::string romDirectory() const;       // "config"/"romdir", default "."
    void storeRomDirectory(const std::string& directory);
    int rememberedCount() const;                 // "romlist"/"count", default 0
    std::string rememberedPath(int index) const;  // "romlist"/index, default ""

    void recordCount(int count) override;
    void recordRow(int index, const std::string& path) override;

private:
    std::string path_;
};

}  // namespace tolvik
