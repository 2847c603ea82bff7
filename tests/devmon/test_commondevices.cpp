// The common-object device readers: which devices each file yields, in which order, with which
// object and kind codes, and where a short file stops them.
#include "devmon/commondevices.h"
#include "support/binwriter.h"
#include "support/devicerecords.h"

#include <QtTest>

namespace {

// Every tag is on connection 1 with the same flags. The kind defaults to 2, and the bit devices
// below pass 1.
devrec::Tag dev(const QByteArray &name, int32_t address, uint8_t kind = 2, int32_t offset = 0) {
    devrec::Tag t;
    t.connection = 1;
    t.name = name;
    t.address = address;
    t.kind = kind;
    t.offset = offset;
    t.flags = devrec::flags(2, 0, 2, 2);
    return t;
}

// "D100" style texts with the kind codes, one per entry.
QStringList summary(const ScreenDevList &list) {
    QStringList out;
    for (const DeviceListEntry &e : list)
        out << QStringLiteral("%1%2/%3/%4")
                   .arg(QString::fromLatin1(e.tag.name, int(qstrnlen(e.tag.name, 4))))
                   .arg(e.tag.address)
                   .arg(e.objectType)
                   .arg(e.deviceKind);
    return out;
}

// Three bytes, the last of which tells whether the section follows.
QByteArray section(bool present) {
    return QByteArray(2, '\0') + char(present ? 1 : 0);
}

QByteArray u16(uint16_t v) {
    return BinWriter(2).u16(0, v).data();
}

// system.alm without banner and bit-trigger sections, then the control record c and its macros.
QByteArray systemAlarm(const QByteArray &control, const QByteArray &macros = {}) {
    return section(false) + section(false) + section(true) + control + QByteArray(2, '\0') + macros;
}

} // namespace

class CommonDevicesTest : public QObject {
    Q_OBJECT
private slots:
    // Enable bytes sit at 0 to 5 and their tags at 7 + 21k. Only slots 0, 2 and 5 are enabled, so
    // GS10, GS12 and GS15 are listed, each with its slot's own kind code.
    void switchingDevicesByEnableBytes() {
        BinWriter c(135);
        const uint8_t enable[6] = {1, 0, 1, 0, 0, 1};
        for (int k = 0; k < 6; ++k)
            c.u8(k, enable[k]).bytes(7 + 21 * k, devrec::tagBytes(dev("GS", 10 + k)));
        ScreenDevList out;
        commondev::listSystemAlarm(systemAlarm(c.data()), out);
        QCOMPARE(summary(out), (QStringList{"GS10/59/82", "GS12/59/85", "GS15/59/83"}));
    }

    void bannerAndBitTriggerSections() {
        // Banner header: three tags at 4, 25 and 46, and the item count 2 at 85. Each 95-byte item
        // carries its tag at the start.
        BinWriter h(87);
        h.bytes(4, devrec::tagBytes(dev("D", 1))).bytes(25, devrec::tagBytes(dev("D", 2)));
        h.bytes(46, devrec::tagBytes(dev("D", 3))).u16(85, 2);
        const QByteArray items = BinWriter(95).bytes(0, devrec::tagBytes(dev("M", 7, 1))).data() +
                                 BinWriter(95).bytes(0, devrec::tagBytes(dev("M", 8, 1))).data();
        // The bit-trigger group adds nothing to the expected list.
        const QByteArray group = BinWriter(288).u8(287, 2).data() + QByteArray(2 * 67, '\0');
        BinWriter c(135);
        c.u8(0, 1).bytes(7, devrec::tagBytes(dev("GS", 0)));
        // File order: banner section with its items, bit-trigger section, control section.
        const QByteArray file = section(true) + h.data() + items + section(true) + char(0) + char(1) + group +
                                section(true) + c.data();
        ScreenDevList out;
        commondev::listSystemAlarm(file, out);
        QCOMPARE(summary(out),
                 (QStringList{"D1/42/30", "D2/42/28", "D3/42/32", "M7/42/5", "M8/42/5", "GS0/59/82"}));

        // Cut inside the second banner item: the first item stays, nothing later is trusted.
        out.clear();
        // 3 section bytes + 87 header bytes + 95 for the first item + 10 bytes puts the end inside
        // the second item, so M8 and GS0 drop out.
        commondev::listSystemAlarm(file.left(3 + 87 + 95 + 10), out);
        QCOMPARE(summary(out), (QStringList{"D1/42/30", "D2/42/28", "D3/42/32", "M7/42/5"}));
    }

    void simpleMacros() {
        BinWriter c(135);
        c.u16(133, 3); // present by its count, whatever byte 6 holds
        BinWriter display(524);
        // The three M tags at 354 + 21i give M100 to M102, all with kind 11.
        display.u16(266, uint16_t(4 << 8 | 3)).u8(523, 1);
        for (int i = 0; i < 3; ++i)
            display.bytes(354 + 21 * i, devrec::tagBytes(dev("M", 100 + i, 1)));
        BinWriter step(383);
        // The step record yields D5 and D6 with different kinds (2 and 7), then the five tags at
        // 80 + 30k with kind 10.
        step.bytes(16, devrec::tagBytes(dev("D", 5))).u16(35, 2 << 10).u8(13, 0x80);
        step.bytes(37, devrec::tagBytes(dev("D", 6))).u32(67, 1u << 27);
        for (int k = 0; k < 5; ++k)
            step.bytes(80 + 30 * k, devrec::tagBytes(dev("D", 20 + k)));
        BinWriter range(524);
        // In the range record D315 is listed before D294, although it sits later in the record.
        range.u16(266, 3 << 8).u16(292, 0b0101).bytes(271, devrec::tagBytes(dev("M", 1, 1)));
        range.bytes(294, devrec::tagBytes(dev("D", 294))).bytes(315, devrec::tagBytes(dev("D", 315)));
        BinWriter none(524);
        none.u16(266, 7 << 8).bytes(271, devrec::tagBytes(dev("M", 9, 1)));
        ScreenDevList out;
        commondev::listSystemAlarm(
            systemAlarm(c.data(), display.data() + step.data() + range.data() + none.data()), out);
        // The last record, with 7 << 8 at 266, adds no device, so the list ends with the range
        // record's M1, D315 and D294.
        QCOMPARE(summary(out), (QStringList{"M100/45/11", "M101/45/11", "M102/45/11", "D5/45/2", "D6/45/7",
                                            "D20/45/10", "D21/45/10", "D22/45/10", "D23/45/10", "D24/45/10",
                                            "M1/45/8", "D315/45/13", "D294/45/13"}));
    }

    void loggingBlocks() {
        BinWriter b(628);
        b.bytes(515, devrec::tagBytes(dev("D", 515))).bytes(536, devrec::tagBytes(dev("D", 536)));
        b.bytes(74, devrec::tagBytes(dev("D", 74))).bytes(599, devrec::tagBytes(dev("D", 599)));
        b.u16(626, 2);
        const QByteArray channels = BinWriter(88).bytes(2, devrec::tagBytes(dev("D", 1000))).data() +
                                    BinWriter(88).bytes(2, devrec::tagBytes(dev("D", 1001))).data();
        // The file holds a present section and a block count of 2, then the first block (count 2
        // at 626) with its two 88-byte channels, then the second block.
        QByteArray file = QByteArray(2, '\0') + char(1) + u16(2) + b.data() + channels;
        // The second block reuses the writer with bit 6 at 66 and bit 11 at 513 set and a channel
        // count of 0. Only there do D74 and D599 appear beside D515 and D536.
        b.u16(66, 1u << 6).u16(513, 1u << 11).u16(626, 0);
        file += b.data();
        ScreenDevList out;
        commondev::listLogging(file, out);
        QCOMPARE(summary(out), (QStringList{"D515/48/74", "D536/48/75", "D1000/48/39", "D1001/48/39",
                                            "D74/48/68", "D515/48/74", "D536/48/75", "D599/48/78"}));
        // A count that the file does not hold lists what is there and stops.
        out.clear();
        // 3 + 2 + 628 + 88 + 40 ends 40 bytes into the second channel. D515, D536 and D1000 are
        // listed; D1001 and the second block are not.
        commondev::listLogging(file.left(3 + 2 + 628 + 88 + 40), out);
        QCOMPARE(out.size(), size_t(3));
        out.clear();
        // A zero present byte lists nothing, even though the blocks follow.
        commondev::listLogging(QByteArray(2, '\0') + char(0) + u16(2) + file.mid(5), out);
        QVERIFY(out.empty());
    }

    void popupStorageFollowsTheTouchWriteBlock() {
        // Fields 1, 5 and 11: the group number (1 word), the occur date (2 words), the level.
        ScreenDevList out;
        commondev::listPopupStorage(
            [] {
                DeviceTag t{};
                QByteArray b = devrec::tagBytes(dev("D", 100, 2, 200));
                std::memcpy(&t, b.constData(), sizeof t);
                return t;
            }(),
            uint16_t(1u << 0 | 1u << 1 | 1u << 5 | 1u << 11), out);
        // Offsets step 2 bytes per word from 200. Field 1 takes D100 (200), field 5 takes two
        // words from D101 (202), so field 11 lands at D103 (206).
        QCOMPARE(summary(out), (QStringList{"D100/58/53", "D101/58/57", "D103/58/63"}));
        QCOMPARE((QList<int>{out[0].tag.offset, out[1].tag.offset, out[2].tag.offset}),
                 (QList<int>{200, 202, 206}));
        QCOMPARE(out[0].tag.width(), 2);
        QCOMPARE(out[0].tag.wordsPerValue(), 2);
        QCOMPARE(out[1].tag.width(), 3);
        QCOMPARE(out[1].tag.wordsPerValue(), 3);
        QCOMPARE(out[1].tag.writeMode(), 2); // other flag bits stay

        // A bit device steps 16 addresses a word.
        out.clear();
        DeviceTag m{};
        std::memcpy(&m, devrec::tagBytes(dev("M", 0, 1, 0)).constData(), sizeof m);
        commondev::listPopupStorage(m, uint16_t(1u << 5 | 1u << 6), out);
        // Field 5 takes two words at M0 and M16, so field 6 starts at M32.
        QCOMPARE(summary(out), (QStringList{"M0/58/57", "M32/58/58"}));
    }

    void advanceAlarm() {
        BinWriter a(65);
        a.bytes(2, devrec::tagBytes(dev("D", 2))).bytes(23, devrec::tagBytes(dev("D", 23)));
        a.bytes(44, devrec::tagBytes(dev("D", 44)));
        BinWriter p(1332);
        // The mask at 1051 selects among the eight P tags at 1052 + 21k; P0 and P4 are the ones
        // expected.
        p.u8(1051, 0b00011001);
        for (int k = 0; k < 8; ++k)
            p.bytes(1052 + 21 * k, devrec::tagBytes(dev("P", k)));
        p.bytes(1245, devrec::tagBytes(dev("D", 1245)));
        BinWriter g(514);
        g.u16(66, 1u << 7 | 1u << 5)
            .bytes(114, devrec::tagBytes(dev("D", 114)))
            .bytes(72, devrec::tagBytes(dev("D", 72)));
        g.bytes(437, devrec::tagBytes(dev("D", 437))).bytes(458, devrec::tagBytes(dev("D", 458)));
        g.bytes(479, devrec::tagBytes(dev("D", 479))).u16(177, 1u << 2).u16(512, 2);
        BinWriter i1(105);
        i1.bytes(2, devrec::tagBytes(dev("X", 1))).u16(23, 0b0101);
        i1.bytes(25, devrec::tagBytes(dev("L", 1))).bytes(46, devrec::tagBytes(dev("U", 1)));
        BinWriter i2(105);
        i2.bytes(2, devrec::tagBytes(dev("X", 2))).u16(0, 1u << 5).u16(23, 0b0010);
        i2.bytes(25, devrec::tagBytes(dev("L", 2))).bytes(46, devrec::tagBytes(dev("U", 2)));
        // Layout: header byte 7, two zero bytes, the 65-byte block, the 1332-byte block, a group
        // count of 1, the 514-byte group, then two 105-byte items.
        const QByteArray file = QByteArray(1, 7) + QByteArray(2, '\0') + a.data() + p.data() + u16(1) +
                                g.data() + i1.data() + i2.data();
        ScreenDevList out;
        commondev::listAdvanceAlarm(file, out);
        QCOMPARE(summary(out), (QStringList{"D2/57/80", "D23/57/53", "P0/58/44", "P4/58/48", "D1245/58/52",
                                            "D114/57/68", "D72/57/32", "X1/57/5", "U1/57/6", "L1/57/6",
                                            "X2/57/5", "D437/57/75", "D479/57/78"}));
        out.clear();
        commondev::listAdvanceAlarm(file.left(file.size() - 1), out);
        QCOMPARE(out.size(), size_t(10)); // the last item and the group's tail are not trusted
        out.clear();
        // A zero first byte lists nothing.
        commondev::listAdvanceAlarm(QByteArray(1, 0) + file.mid(1), out);
        QVERIFY(out.empty());
    }

    void recipesTriggersFirst() {
        // Each 301-byte record has a head word at 0, a base tag at 194, a count at 299, and the
        // tags R, R2, W and W2 at 215 to 278.
        auto record = [](uint16_t head, const devrec::Tag &base, uint16_t n, int id) {
            BinWriter r(301);
            r.u16(0, head).bytes(194, devrec::tagBytes(base)).u16(299, n);
            r.bytes(215, devrec::tagBytes(dev("R", id))).bytes(236, devrec::tagBytes(dev("R2", id)));
            r.bytes(257, devrec::tagBytes(dev("W", id))).bytes(278, devrec::tagBytes(dev("W2", id)));
            return r.data();
        };
        const commondev::RecipeDevices r = commondev::listRecipes(
            {record(1 << 4 | 1 << 13, dev("D", 10, 2, 20), 3, 1), record(2 << 4, dev("D", 10, 2, 20), 3, 2),
             record(0, dev("M", 8, 1, 1), 0, 3), QByteArray(10, '\0')});
        // "W21" is the W2 tag with address 1. The R2 tags are never listed as triggers.
        QCOMPARE(summary(r.triggers), (QStringList{"R1/46/15", "W1/46/16", "W21/46/16", "R2/46/15",
                                                   "W2/46/16", "R3/46/15", "W3/46/16"}));
        // The first record lists D10 to D12, and the second, with 2 << 4 in its head word, lists
        // D10, D12 and D14. The third, with count 0, still lists its base M8 once, and the 10-byte
        // record lists nothing.
        QCOMPARE(summary(r.devices), (QStringList{"D10/46/17", "D11/46/17", "D12/46/17", "D10/46/17",
                                                  "D12/46/17", "D14/46/17", "M8/46/17"}));
        // Offsets follow the address in bytes: 20 + 2 = 22 for D11, and 20 + 8 = 28 for D14.
        QCOMPARE(r.devices[1].tag.offset, 22);
        QCOMPARE(r.devices[5].tag.offset, 28);
    }
};

QTEST_MAIN(CommonDevicesTest)
#include "test_commondevices.moc"
