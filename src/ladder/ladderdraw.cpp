// The ladder view's drawing: rails, the elements of the shown rows with their texts, step
// numbers, the cursor box and, while monitoring, the states and values the reads brought.
#include "ladder/ladderlink.h"
#include "ladder/laddermonitor.h"

#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

namespace {
// kRungOffset is the height of the rung line within a row, from the row's top; kTextOffset is the
// baseline of the texts under it.
constexpr int kRungOffset = 19;
constexpr int kTextOffset = 23;
// The shape slot of the vertical connection.
constexpr int kVertical = 11;

QPen ladderPen(const QColor &colour) {
    QPen pen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

// A chain of points joined by lines.
void polyline(QPainterPath &path, std::initializer_list<QPointF> points) {
    // points must hold at least one point. The first is a move, and each later one a line from the
    // point before it.
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
}

// The instruction text a comparison contact shows in its box: its sign without the LD, AND or
// OR in front. The cell keeps its whole text.
QString boxText(const QString &mnemonic) {
    // For example, "AND<=" shows "<=" and "LD=" shows "=".
    if (mnemonic.startsWith(QLatin1String("AND"))) return mnemonic.mid(3);
    if (mnemonic.startsWith(QLatin1String("LD")) || mnemonic.startsWith(QLatin1String("OR")))
        return mnemonic.mid(2);
    return mnemonic;
}
} // namespace

// Builds the path of one element at a shown row and column into its slot in shapePaths, replacing
// what was there. x0 to x1 spans the cell, column 1 starting at the left rail, and y is the height
// of the rung line. Coil and BoxEnd are positioned from the right rail instead. An unlisted kind
// returns without touching any slot.
void LadderMonitor::buildShape(int shownRow, int column, int kind) {
    const double x0 = leftRailX + (column - 1) * cellWidth;
    const double x1 = leftRailX + column * cellWidth;
    const double y = topY + shownRow * cellHeight + kRungOffset;
    const double rx = rightRailX;
    const int nc = screenColumns;
    QPainterPath path;
    // The rung line runs to the first bar, two upright bars stand 14 pixels apart, and the rung
    // line continues from the second bar to the cell's end.
    auto contactBody = [&] {
        polyline(path, {{x0, y}, {x0 + 19, y}});
        polyline(path, {{x0 + 19, y - 7}, {x0 + 19, y + 7}});
        polyline(path, {{x0 + 33, y - 7}, {x0 + 33, y + 7}});
        polyline(path, {{x0 + 33, y}, {x1, y}});
    };
    auto slash = [&] { polyline(path, {{x0 + 37, y - 7}, {x0 + 15, y + 7}}); };
    auto upArrow = [&] {
        polyline(path, {{x0 + 26, y + 7}, {x0 + 26, y - 7}, {x0 + 30, y - 2}});
        polyline(path, {{x0 + 26, y - 7}, {x0 + 22, y - 2}});
    };
    auto downArrow = [&] {
        polyline(path, {{x0 + 26, y - 7}, {x0 + 26, y + 7}, {x0 + 22, y + 2}});
        polyline(path, {{x0 + 26, y + 7}, {x0 + 30, y + 2}});
    };
    auto line = [&] { polyline(path, {{x0, y}, {x1, y}}); };
    auto bracket = [&](double xe) {
        polyline(path, {{xe - 7, y - 8}, {xe - 3, y - 8}, {xe - 3, y + 8}, {xe - 7, y + 8}});
        polyline(path, {{xe - 3, y}, {xe, y}});
    };
    int index = kind;
    switch (kind) {
    case NoContact:
        contactBody();
        break;
    case NcContact:
        contactBody();
        slash();
        break;
    case RisingContact:
        contactBody();
        upArrow();
        break;
    case FallingContact:
        contactBody();
        downArrow();
        break;
    case RisingPulse:
        upArrow();
        line();
        break;
    case FallingPulse:
        downArrow();
        line();
        break;
    case Invert:
        slash();
        line();
        break;
    case HorizontalLine:
        line();
        break;
    case Coil: {
        const double yc = shownRow * cellHeight + 37;
        polyline(path, {{rx - 72, yc}, {rx - 69, yc}, {rx - 65, yc - 8}});
        polyline(path, {{rx - 69, yc}, {rx - 65, yc + 8}});
        polyline(path, {{rx - 7, yc - 8}, {rx - 3, yc}, {rx, yc}});
        polyline(path, {{rx - 3, yc}, {rx - 7, yc + 8}});
        break;
    }
    case BoxStart:
        polyline(path, {{x0, y}, {x0 + 3, y}});
        polyline(path, {{x0 + 7, y + 8}, {x0 + 3, y + 8}, {x0 + 3, y - 8}, {x0 + 7, y - 8}});
        break;
    case RowContinuation:
        polyline(path, {{x0, y}, {x0 + 5, y}});
        polyline(path, {{x0 + 28, y}, {x0 + 52, y}, {x0 + 44, y - 5}, {x0 + 52, y}, {x0 + 44, y + 5}});
        break;
    case kVertical:
        polyline(path, {{x1, y}, {x1, y + 38}});
        break;
    case BoxEnd: {
        // The box end sits nc - 1 - column cells left of the right rail. From column 2 on, the
        // rung is continued from it to the rail.
        const double xe = rx - double(cellWidth) * ((nc - 1) - column);
        bracket(xe);
        if (column > 1) polyline(path, {{xe, y}, {rx, y}});
        break;
    }
    case CompareEnd:
        bracket(x1);
        break;
    default:
        return;
    }
    // A kind with no slot in shapePaths is built but not stored.
    if (index >= 0 && index < int(shapePaths.size())) shapePaths[std::size_t(index)] = path;
}

// Paints the rails, then the shown columns of each shown row from topRow on with the row's step
// number, then the cursor box. While monitoring, every paint ends by marking a read as pending.
void LadderMonitor::paintEvent(QPaintEvent *event) {
    SetupPage::paintEvent(event);
    QPainter painter(this);
    const QPen red = ladderPen(QColor(255, 0, 0, 255));
    const QPen blue = ladderPen(QColor(Qt::blue));
    painter.setPen(red);
    if (plcFamily == ladder::NoPlc) {
        painter.setPen(blue);
        painter.drawText(40, 15, tr("PLC communication error,Please close!"));
    } else {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        // At least 2 columns are shown, and at most the smaller of the shown maximum and the grid
        // width; the shown rows are capped the same way.
        const int nc = std::clamp(int(screenColumns), 2, std::min(kMaxShownColumns, int(kGridColumns)));
        const int rows = std::min(int(screenRows), kMaxShownRows);
        const int rx = rightRailX;
        const bool monitored = monitoring;
        painter.drawLine(leftRailX, topY, leftRailX, bottomY);
        painter.drawLine(rx, topY, rx, bottomY);
        auto fill = [&](int x, int y, int w, int h) { painter.fillRect(x, y, w, h, Qt::blue); };
        for (int vr = 0; vr < rows; ++vr) {
            const int r = topRow + vr;
            // Rows past the grid end the loop, so a topRow near the end shows fewer rows.
            if (r < 0 || r >= kGridRows) break;
            const int yt = topY + vr * cellHeight;
            const int textY = topY + kTextOffset + vr * cellHeight;
            for (int vc = 0; vc < nc; ++vc) {
                const int k = cellKind[r][vc];
                const QString &operand = cellOperand[r][vc];
                const QString &mnemonic = cellMnemonic[r][vc];
                const int x0 = leftRailX + (vc - 1) * cellWidth;
                const int x1 = leftRailX + vc * cellWidth;
                // Column 0 lies left of the left rail and carries no shape or monitor mark, only
                // texts such as a pointer label.
                if (vc > 0) {
                    if (monitored && !operand.isEmpty()) {
                        painter.setPen(blue);
                        // cellValue and cellShowsNumber are indexed by shown row, while the cell
                        // arrays are indexed by grid row.
                        const int v = cellValue[std::size_t(vr)][std::size_t(vc)];
                        auto coilBars = [&] {
                            fill(rx - 69, yt + 11, 4, 16);
                            fill(rx - 7, yt + 11, 4, 16);
                        };
                        const QString before1 = cellMnemonic[r][vc - 1];
                        const QString before2 = vc >= 2 ? cellMnemonic[r][vc - 2] : QString();
                        // A numeric cell prints its value, with coil bars when it is positive.
                        // Otherwise a normally open contact at 1 or a normally closed one at 0 is
                        // filled, and a coil at 1 gets bars. An operand without K in an empty or
                        // box-end cell prints ON or OFF, unless RST, SET, PLS, PLF or MC precede
                        // it or the value is -1.
                        if (cellShowsNumber[std::size_t(vr)][std::size_t(vc)]) {
                            if (k == Coil && v > 0) coilBars();
                            painter.drawText(vc * cellWidth - (leftRailX - 25), yt + 34, QString::number(v));
                        } else if ((k == NoContact && v == 1) || (k == NcContact && v == 0)) {
                            fill(x0 + 19, yt + 12, 14, 14);
                        } else if (k == Coil && v == 1) {
                            coilBars();
                        } else if (!operand.contains(QLatin1Char('K')) && (k == -1 || k == BoxEnd) &&
                                   before1 != QLatin1String("RST") && before1 != QLatin1String("SET") &&
                                   before1 != QLatin1String("PLS") && before1 != QLatin1String("PLF") &&
                                   before2 != QLatin1String("MC") && v != -1) {
                            painter.drawText(leftRailX + vc * cellWidth - 15, yt + 34,
                                             v == 1 ? QStringLiteral("ON") : QStringLiteral("OFF"));
                        } else {
                            // The fallback reads the row's last box. RST at 0 or SET at 1 fills
                            // bars at both ends of that box, and MC two columns earlier fills bars
                            // at its own ends when the output value is 1.
                            const QString &box = cellMnemonic[r][nc - 2];
                            const int outValue = cellValue[std::size_t(vr)][std::size_t(nc - 1)];
                            if ((box == QLatin1String("RST") && outValue == 0) ||
                                (box == QLatin1String("SET") && outValue == 1)) {
                                fill(rx - 120, yt + 11, 4, 16);
                                fill(rx - 7, yt + 11, 4, 16);
                            }
                            if (nc >= 3 && cellMnemonic[r][nc - 3] == QLatin1String("MC") && outValue == 1) {
                                fill(rx - 172, yt + 11, 4, 16);
                                fill(rx - 7, yt + 11, 4, 16);
                            }
                        }
                        // The pen goes back to red for the shapes.
                        painter.setPen(red);
                    }
                    // Only these kinds are built and drawn. They share one path slot per kind,
                    // which is rebuilt for every cell.
                    if ((k >= NoContact && k <= RowContinuation) || k == BoxEnd || k == CompareEnd) {
                        buildShape(vr, vc, k);
                        painter.drawPath(shapePaths[std::size_t(k)]);
                    }
                    if (cellDown[r][vc]) {
                        buildShape(vr, vc, kVertical);
                        painter.drawPath(shapePaths[kVertical]);
                    }
                    // On the first shown row, a down mark in the row above the view still draws
                    // its lower part, from the top edge to the rung line.
                    if (vr == 0 && topRow > 0 && cellDown[topRow - 1][vc])
                        painter.drawLine(x1, topY, x1, topY + kRungOffset);
                }
                if (k == Coil) {
                    // One operand word is printed in the coil. With two words, the first goes in
                    // the coil and the second near the row's top.
                    const QStringList parts = operand.split(space, Qt::SkipEmptyParts);
                    if (parts.size() == 1) {
                        painter.drawText(rx - 55, textY, parts[0]);
                    } else if (parts.size() >= 2) {
                        painter.drawText(rx - 62, textY, parts[0]);
                        painter.drawText(rx - 55, yt + 10, parts[1]);
                    }
                } else if (k == BoxStart) {
                    painter.drawText(x0 + 5, textY, boxText(mnemonic));
                    // A box start without an operand is closed at once with a box end.
                    if (operand.isEmpty()) {
                        buildShape(vr, vc, BoxEnd);
                        painter.drawPath(shapePaths[BoxEnd]);
                    }
                } else if (k == RowContinuation) {
                    painter.drawText(x0 + 5, textY, mnemonic);
                } else if (k == PointerLabel) {
                    painter.drawText(0, yt + 10, mnemonic);
                } else if (!mnemonic.isEmpty()) {
                    // Operands longer than four characters get a wider box that starts further
                    // left.
                    const QRect box =
                        operand.size() > 4 ? QRect(x0 + 8, yt, 67, 11) : QRect(x0 + 19, yt, 48, 11);
                    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, operand);
                }
                // For an operand with no mnemonic, a leading U takes its first three characters
                // onto a line above. The rest goes at the text baseline, indented 13 pixels when
                // the operand is four characters or fewer.
                if (!operand.isEmpty() && mnemonic.isEmpty()) {
                    QString rest = operand;
                    if (operand.startsWith(QLatin1Char('U'))) {
                        painter.drawText(vc * cellWidth - 16, yt + 12, operand.left(3));
                        rest = operand.mid(3);
                    }
                    const int x = 35 + (vc - 1) * cellWidth + (operand.size() <= 4 ? 13 : 0);
                    painter.drawText(x, textY, rest);
                }
            }
            // Step numbers are right-aligned in a box left of the left rail, and only rows with a
            // step show one.
            if (const int step = rowStep[std::size_t(r)]; step != -1)
                painter.drawText(QRect(5, vr * cellHeight + 30, 30, 16), Qt::AlignRight | Qt::AlignVCenter,
                                 QString::number(step));
        }
        painter.setPen(blue);
        int left = 0, right = 0;
        // The cursor box always sits on the top shown row. At column 0 it spans the strip left of
        // the rail, in the last shown column the coil area, and on a box start it reaches the
        // right rail; anywhere else it covers one cell.
        const int row = std::clamp(topRow, 0, kGridRows - 1);
        const int cc = std::clamp(cursorColumn, 0, kGridColumns - 1);
        if (cc == 0) {
            right = leftRailX;
        } else if (cc == nc - 1) {
            left = rx - coilWidth;
            right = rx;
        } else if (cellKind[row][cc] == BoxStart) {
            left = leftRailX + (cc - 1) * cellWidth;
            right = rx;
        } else {
            left = leftRailX + (cc - 1) * cellWidth;
            right = leftRailX + cc * cellWidth;
        }
        const int top = topY, bottom = topY + cellHeight;
        painter.drawLine(left, top, right, top);
        painter.drawLine(right, top, right, bottom);
        painter.drawLine(right, bottom, left, bottom);
        painter.drawLine(left, bottom, left, top);
        painter.setPen(red);
    }
    // The read is marked pending before the monitor thread is woken.
    if (monitoring) {
        readPending = true;
        wakeMonitorThread();
    }
}
