#include "HostRules.h"

#include "WindowSizingRule.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <cerrno>
#include <cstring>

namespace host {

QRect scaleWindowGeometry(QPoint origin, QSize size, double dpi)
{
    // For example, at 144 DPI the scale is 1.5, so origin (10, 10) and size 1280×720 become the
    // rectangle (15, 15, 1920, 1080).
    const double scale = dpi / 96.0;
    // The cast truncates: 7 at 120 DPI is 8.75 and becomes 8.
    const auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
    return QRect(scaled(origin.x()), scaled(origin.y()), scaled(size.width()),
                 scaled(size.height()));
}

std::optional<QRect> sizing16x9(int edge, const QRect &proposed,
                                const std::optional<QRect> &monitor, bool maximised)
{
    return ::sizingToAspect(edge, proposed, monitor, maximised, kAspect16x9);
}

int sizingEdgeBetween(const QRect &before, const QRect &after)
{
    // Right and bottom are compared as x + width and y + height, so a change in size alone shows
    // as a moved right or bottom edge.
    const bool left = after.left() != before.left();
    const bool top = after.top() != before.top();
    const bool right = after.x() + after.width() != before.x() + before.width();
    const bool bottom = after.y() + after.height() != before.y() + before.height();
    // For example, (0,0,800,450) to (100,0,800,450) moves left and right together, a plain move,
    // so the result is 0.
    if ((left && right) || (top && bottom))
        return 0;
    // Corners come before single edges. Top with left gives 4, top with right gives 5 and top
    // alone gives 3. Bottom gives 7, 8 and 6 in the same way.
    if (top)
        return left ? 4 : right ? 5 : 3;
    if (bottom)
        return left ? 7 : right ? 8 : 6;
    if (left)
        return 1;
    // (0,0,800,450) to (0,0,900,450) changes only the right edge, so the result is 2.
    if (right)
        return 2;
    return 0;
}

namespace {

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const unsigned char *s, std::size_t length)
{
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int following;
        unsigned char low = 0x80, high = 0xBF;
        // 0xC0 and 0xC1 are not accepted here because they could only start overlong two-byte
        // forms.
        if (c >= 0xC2 && c <= 0xDF) {
            following = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            following = 2;
            // A low bound of 0xA0 after 0xE0 rejects overlong three-byte forms. A high bound of
            // 0x9F after 0xED rejects the surrogates.
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            following = 3;
            // A low bound of 0x90 after 0xF0 rejects overlong four-byte forms. A high bound of
            // 0x8F after 0xF4 stops at U+10FFFF.
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // Since i < length, this subtraction cannot wrap. For "\xC3" at the end, one byte is
        // needed but none remain, so the text is rejected.
        if (length - i - 1 < static_cast<std::size_t>(following))
            return false;
        // Only the first continuation byte has the narrowed range; the others must each lie in
        // 0x80–0xBF.
        if (s[i + 1] < low || s[i + 1] > high)
            return false;
        for (int k = 2; k <= following; ++k) {
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return false;
        }
        i += following + 1;
    }
    return true;
}

bool isUtf8Codeset(const char *codeset)
{
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0
        || strcasecmp(codeset, "ANSI_X3.4-1968") == 0 || strcasecmp(codeset, "ASCII") == 0
        || strcasecmp(codeset, "US-ASCII") == 0;
}

std::string convertToUtf8(const char *text, std::size_t length, const char *codeset)
{
    iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // The buffer allows four output bytes per input byte plus four for the reset. If iconv still
    // runs out of room it fails, and the result is an empty text.
    std::string out(length * 4 + 4, '\0');
    char *in = const_cast<char *>(text);
    std::size_t inLeft = length;
    char *outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // A shift state (stateful encodings) ends with a reset sequence.
    const bool ok = result != static_cast<std::size_t>(-1) && inLeft == 0
        && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok)
        return {};
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

std::string toUtf8(const char *text, const char *codeset)
{
    if (!text)
        return {};
    const std::size_t length = std::strlen(text);
    // A missing codeset is treated as UTF-8, so the text is only validated, never converted.
    if (!codeset || isUtf8Codeset(codeset)) {
        if (!isValidUtf8(reinterpret_cast<const unsigned char *>(text), length))
            return {};
        return std::string(text, length);
    }
    return convertToUtf8(text, length, codeset);
}

std::string toUtf8(const char *text)
{
    return toUtf8(text, nl_langinfo(CODESET));
}

std::vector<std::string> entryArgumentsFromCommandLine(int argc, const char *const *argv)
{
    std::vector<std::string> arguments;
    if (!argv)
        return arguments;
    // Index 0, the program name, is skipped. A null argv or an argc of 1 or less gives an empty
    // list.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(toUtf8(argv[i]));
    return arguments;
}

}  // namespace host
