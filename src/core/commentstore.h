#pragma once
// The project's comment texts and the LANGUAGE index of the parameter file.
#include <cstdint>

class CommentStore {
public:
    uint8_t languageIndex() const { return m_languageIndex; }
    void setLanguageIndex(uint8_t index) { m_languageIndex = index; }
    void reset() { m_languageIndex = 0; }

private:
    uint8_t m_languageIndex = 0;
};

extern CommentStore commentStore;
