#pragma once
// An alarm display a user below its security level may not see: it shrinks to nothing and gets
// its size back once the user's level reaches it again.
#include <QWidget>

struct LevelShrink {
    int savedWidth = 0;
    int savedHeight = 0;

    // Shrinks part while low, keeping its size once; restores that size when no longer low.
    // Gives low: the display then does no other work for the event.
    bool apply(QWidget &part, bool low) {
        if (low) {
            if (part.width() != 0 || part.height() != 0) {
                savedWidth = part.width();
                savedHeight = part.height();
                part.resize(0, 0);
            }
            return true;
        }
        if (savedWidth != 0 || savedHeight != 0) {
            part.resize(savedWidth, savedHeight);
            savedWidth = savedHeight = 0;
        }
        return false;
    }
};
