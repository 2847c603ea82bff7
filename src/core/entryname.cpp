/*
 * Splits an entry name into folder components in one pass over its bytes. Rooted and drive-letter
 * names are rejected up front; a control byte or a ".." component is rejected during the scan. An
 * empty name gives no components.
 */
#include "core/entryname.h"

std::optional<std::vector<std::string>> entryPathComponents(std::string_view name) {
    if (name.empty()) return std::vector<std::string>{};
    if (name.front() == '/' || name.front() == '\\')
        return std::nullopt; // absolute, or a Windows root or network path
    // "C:" and "C:x" address a drive, not a folder below ours.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return std::nullopt;
    std::vector<std::string> parts;
    std::string part;
    // Example: "a//./b\c" gives {"a","b","c"}; "a/../b" is refused when the ".." component is
    // flushed.
    auto flush = [&]() -> bool {
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(part);
        part.clear();
        return true;
    };
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
        if (c == '/' || c == '\\') {
            if (!flush()) return std::nullopt;
        } else {
            part.push_back(c);
        }
    }
    if (!flush()) return std::nullopt;
    return parts;
}
