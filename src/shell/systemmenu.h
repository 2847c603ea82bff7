#pragma once
// The panel's system menu as the panel screen assembly places it at system-stack index 0.
class QWidget;

// The menu creates its setup pages into the system stack, so the stack must exist first; its
// Run is the auto-run of every later project load.
QWidget *createSystemMenu(QWidget *base);

// The system menu's keypad, a top-level window sized for the panel screen.
QWidget *createNumKeyBoard();
