// The sample catalogue's records in one table: titles, channels, channel buttons and
// collections. Add a title or a channel here and the server lists it and paints its pictures.
#pragma once

#include <span>

namespace apiserver::data {

enum class Kind { Film, Series, ShortDrama, Cartoon, Programme };

struct Genre {
    int id;
    const char *title;     // Uyghur
    const char *titleZh;
};

struct Title {
    int id;
    Kind kind;
    int genre;             // Genre::id
    const char *title;     // Uyghur
    const char *titleZh;
    int price;             // "pul": above 0 marks a paid title
    int episodes;
    int year;
    bool updatedToday;     // listed in "jin_yigi"
    bool recommended;      // listed in "tawsiya" and the front page carousel
};

struct Channel {
    int id;                // sent back as "topactiv"
    const char *title;
    const char *titleZh;
    Kind kind;             // the titles the channel lists
    bool hasTitles;        // false for the front page, which mixes every kind
};

struct CateButton {
    const char *icons;
    const char *bgcolor;
    const char *focuscolor;   // "" sends none: no visible focus border
    const char *title;
    const char *titleZh;
    const char *pages;
    const char *fontFamly;    // "" sends none: the standard caption font
    bool picture;             // sends a painted background picture as "bjimg"
};

// A compilation ("toplam") or a star ("qolpan") with the titles it gathers.
struct Collection {
    int id;
    const char *title;
    const char *titleZh;
    int titles[16];        // Title::id, 0 ends the list early
};

constexpr int kFrontPage = 9999;

std::span<const Genre> genres();
std::span<const Title> titles();
std::span<const Channel> channels();
std::span<const CateButton> cateButtons();
std::span<const Collection> compilations();
std::span<const Collection> stars();

const Title *findTitle(int id);
const Genre *findGenre(int id);
const Collection *findCompilation(int id);
const Collection *findStar(int id);

// A line naming the kind of a title, painted at the top of its poster.
const char *kindLabel(Kind kind);

}  // namespace apiserver::data
