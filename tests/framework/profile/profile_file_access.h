#pragma once
// One key read or written on a profile file the way the program does it: the file loaded, the key
// looked up or set, the file replaced.

#include <string>

#include "framework/profile.h"

namespace tolvik::testkit {

inline std::string readProfileString(const std::string& file, const std::string& section,
                                     const std::string& key, const std::string& fallback) {
    fw::ProfileText text;
    text.load(file);
    return text.getString(section, key, fallback);
}

inline int readProfileInt(const std::string& file, const std::string& section, const std::string& key,
                          int fallback) {
    fw::ProfileText text;
    text.load(file);
    return text.getInt(section, key, fallback);
}

// False at the first step that fails: a file that cannot be read, a key or value the format cannot
// hold, a file that cannot be replaced.
inline bool writeProfileKey(const std::string& file, const std::string& section, const std::string& key,
                            const std::string& value) {
    fw::ProfileText text;
    return text.load(file) && text.set(section, key, value) && text.save(file);
}

}  // namespace tolvik::testkit
