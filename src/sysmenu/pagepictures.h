#pragma once
// Every picture the setup pages read from the run folder's icon/, with the size the pages lay it
// out at. Pages name a picture through `PictureName`, which accepts only a name of this table at
// compile time, so no page can read a picture the run folder lacks; the picture tool draws the
// table and the tests walk it.
#include <QLatin1String>
#include <QString>
#include <string_view>

// What the page puts on the picture, which decides what the picture itself may show.
enum class PictureUse : unsigned char {
    Labelled,    // the picture is all the button or label shows: it carries its own word
    CaptionFace, // the page writes its caption in black over the whole picture
    Plain,       // a page emblem, or a backdrop that fields and captions lie on
};

struct PagePicture {
    std::string_view name; // the file's name under icon/, without ".png"
    int width;
    int height;
    PictureUse use;
};

// Button pictures come as a pressed "_on" and a released "_off" file. Where two pages lay one
// picture out at different sizes, the size here is the smaller one, so that it fits both.
inline constexpr PagePicture kPagePictures[] = {
    // The frame every page shares.
    {"back_on", 60, 60, PictureUse::Labelled},
    {"back_off", 60, 60, PictureUse::Labelled},
    {"save_on", 60, 60, PictureUse::Labelled},
    {"save_off", 60, 60, PictureUse::Labelled},
    {"next_on", 160, 55, PictureUse::Labelled},
    {"next_off", 160, 55, PictureUse::Labelled},
    {"prev_on", 160, 55, PictureUse::Labelled},
    {"prev_off", 160, 55, PictureUse::Labelled},
    {"warning_signal", 45, 40, PictureUse::Labelled},
    {"com1_on", 120, 60, PictureUse::Labelled},
    {"com1_off", 120, 60, PictureUse::Labelled},
    {"com2_on", 120, 60, PictureUse::Labelled},
    {"com2_off", 120, 60, PictureUse::Labelled},
    {"com3_on", 120, 60, PictureUse::Labelled},
    {"com3_off", 120, 60, PictureUse::Labelled},
    {"comport_on", 80, 80, PictureUse::Labelled},
    {"comport_off", 80, 80, PictureUse::Labelled},
    // Power setup and the wake-up schedule.
    {"power", 133, 136, PictureUse::Plain},
    {"sleep_off", 80, 80, PictureUse::Labelled},
    {"password_on", 80, 80, PictureUse::Labelled},
    {"password_off", 80, 80, PictureUse::Labelled},
    {"wakeup_on", 80, 80, PictureUse::Labelled},
    {"wakeup_off", 80, 80, PictureUse::Labelled},
    {"wakeup_switch_on", 60, 60, PictureUse::Plain},
    {"wakeup_switch_off", 60, 60, PictureUse::Plain},
    {"timesetting_on", 620, 100, PictureUse::Plain},
    {"timesetting_off", 620, 100, PictureUse::Plain},
    // System setup, date and time, clock synchronisation.
    {"system", 150, 150, PictureUse::Plain},
    {"sound_on", 80, 80, PictureUse::Labelled},
    {"sound_off", 80, 80, PictureUse::Labelled},
    {"datetime_on", 80, 80, PictureUse::Labelled},
    {"datetime_off", 80, 80, PictureUse::Labelled},
    {"brightness_off", 80, 80, PictureUse::Labelled},
    {"autotime_off", 80, 80, PictureUse::Labelled},
    {"datesetup", 620, 100, PictureUse::Plain},
    {"timesetup", 620, 100, PictureUse::Plain},
    {"com1_label", 90, 35, PictureUse::Labelled},
    {"com2_label", 90, 35, PictureUse::Labelled},
    {"com3_label", 90, 35, PictureUse::Labelled},
    {"hmi_plc_on", 180, 80, PictureUse::Labelled},
    {"hmi_plc_off", 180, 80, PictureUse::Labelled},
    {"plc_hmi_on", 180, 80, PictureUse::Labelled},
    {"plc_hmi_off", 180, 80, PictureUse::Labelled},
    // Communication and the serial pages, with the compact layout's smaller pictures.
    {"communication", 145, 147, PictureUse::Plain},
    {"ethernet_on", 80, 80, PictureUse::Labelled},
    {"ethernet_off", 80, 80, PictureUse::Labelled},
    {"hmi_st_off", 80, 80, PictureUse::Labelled},
    {"down_on", 60, 60, PictureUse::Labelled},
    {"down_off", 60, 60, PictureUse::Labelled},
    {"up_on", 60, 60, PictureUse::Labelled},
    {"up_off", 60, 60, PictureUse::Labelled},
    {"save_on_205", 38, 38, PictureUse::Labelled},
    {"save_off_205", 38, 38, PictureUse::Labelled},
    {"back_on_205", 38, 38, PictureUse::Labelled},
    {"back_off_205", 38, 38, PictureUse::Labelled},
    {"com2_on_205", 70, 35, PictureUse::Labelled},
    {"com2_off_205", 70, 35, PictureUse::Labelled},
    {"com3_on_205", 70, 35, PictureUse::Labelled},
    {"com3_off_205", 70, 35, PictureUse::Labelled},
    {"next_on_205", 38, 25, PictureUse::Labelled},
    {"next_off_205", 38, 25, PictureUse::Labelled},
    {"prev_on_205", 38, 25, PictureUse::Labelled},
    {"prev_off_205", 38, 25, PictureUse::Labelled},
    // Password edit, station use, Ethernet, memory transfer.
    {"password", 148, 156, PictureUse::Plain},
    {"PW_level_on", 80, 80, PictureUse::Labelled},
    {"PW_level_off", 80, 80, PictureUse::Labelled},
    {"PW_old_on", 80, 80, PictureUse::Labelled},
    {"PW_old_off", 80, 80, PictureUse::Labelled},
    {"PW_new_on", 80, 80, PictureUse::Labelled},
    {"PW_new_off", 80, 80, PictureUse::Labelled},
    {"PW_check_on", 80, 80, PictureUse::Labelled},
    {"PW_check_off", 80, 80, PictureUse::Labelled},
    {"setin_on", 120, 63, PictureUse::CaptionFace},
    {"setin_off", 120, 63, PictureUse::CaptionFace},
    {"enthernet_bg", 620, 110, PictureUse::Plain},
    {"usb", 80, 80, PictureUse::Labelled},
    {"sdcard", 80, 80, PictureUse::Labelled},
    {"remove_on", 100, 50, PictureUse::CaptionFace},
    {"remove_off", 100, 50, PictureUse::CaptionFace},
    {"load_on", 300, 60, PictureUse::CaptionFace},
    {"load_off", 300, 60, PictureUse::CaptionFace},
    // Language, information, interface tests.
    {"Lang_bg", 669, 346, PictureUse::Plain},
    {"Lang_on", 45, 45, PictureUse::Plain},
    {"Lang_off", 45, 45, PictureUse::Plain},
    {"information", 60, 60, PictureUse::Plain},
    {"interface", 133, 140, PictureUse::Plain},
    {"display_on", 80, 80, PictureUse::Labelled},
    {"display_off", 80, 80, PictureUse::Labelled},
    {"touch_on", 80, 80, PictureUse::Labelled},
    {"touch_off", 80, 80, PictureUse::Labelled},
    {"confirm_on", 130, 56, PictureUse::CaptionFace},
    {"confirm_off", 130, 56, PictureUse::CaptionFace},
    // Data transfer and special functions.
    {"datatransfer", 150, 142, PictureUse::Plain},
    {"transfer", 260, 80, PictureUse::Plain},
    {"com3_1_off", 140, 70, PictureUse::Labelled},
    {"com3_2_off", 140, 70, PictureUse::Labelled},
    {"special_funtion", 140, 148, PictureUse::Plain},
    {"listeditor_on", 80, 80, PictureUse::Labelled},
    {"listeditor_off", 80, 80, PictureUse::Labelled},
    {"server_off", 80, 80, PictureUse::Labelled},
    {"viewer_on", 80, 80, PictureUse::Labelled},
    {"viewer_off", 80, 80, PictureUse::Labelled},
};

namespace pagepictures_detail {
consteval bool namesAreUnique() {
    for (const PagePicture &a : kPagePictures) {
        int seen = 0;
        for (const PagePicture &b : kPagePictures)
            seen += a.name == b.name ? 1 : 0;
        if (seen != 1) return false;
    }
    return true;
}
} // namespace pagepictures_detail
static_assert(pagepictures_detail::namesAreUnique(), "a page picture is listed twice");

// A picture of the table, named where a page uses it. A name outside the table does not compile.
class PictureName {
public:
    consteval PictureName(const char *name) : m_picture(&find(name)) {}
    const PagePicture &picture() const { return *m_picture; }

private:
    static consteval const PagePicture &find(std::string_view name) {
        for (const PagePicture &picture : kPagePictures)
            if (picture.name == name) return picture;
        throw "not a page picture";
    }
    const PagePicture *m_picture;
};

// The pictures of the COM1..COM3 buttons and of the ports' labels, by port - 1.
inline constexpr PictureName kComReleased[] = {"com1_off", "com2_off", "com3_off"};
inline constexpr PictureName kComPressed[] = {"com1_on", "com2_on", "com3_on"};
inline constexpr PictureName kComLabels[] = {"com1_label", "com2_label", "com3_label"};

// The path a page hands to its buttons and labels: "./icon/" + name + ".png".
inline QString iconPath(const PagePicture &picture) {
    return QStringLiteral("./icon/") + QLatin1String(picture.name.data(), qsizetype(picture.name.size())) +
           QStringLiteral(".png");
}
inline QString iconPath(PictureName name) {
    return iconPath(name.picture());
}
