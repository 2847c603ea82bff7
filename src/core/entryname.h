#pragma once
// The one rule for names stored in packages and archives: which names stay inside the output folder.
// Plain C++ without Qt, so the unpacker library compiles it too.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Splits a stored entry name (UTF-8 bytes) into the folder components it names below an
// output folder. Backslashes count as separators, empty and "." components are dropped.
// A name that could leave the folder is refused: an absolute name, a drive letter, any
// ".." component, or a NUL or other control byte. An empty result names the folder itself.
std::optional<std::vector<std::string>> entryPathComponents(std::string_view name);
