#pragma once

// A small board for the board tests: a map whose every pixel differs from
// its neighbours, so a copy from the wrong place shows.

#include "board/board.h"
#include "common/units.h"
#include "fake_link.h"
#include "wire/framer.h"
#include "wire/messages.h"
#include "wire/text.h"

#include <QImage>
#include <memory>

namespace kelvarn::test {

inline QImage patternMap(int width, int height, int seed = 0) {
    QImage map(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            map.setPixel(x, y,
                         qRgb((x * 7 + seed) & 0xFF, (y * 11 + seed) & 0xFF, (x + y + 64) & 0xFF));
    return map;
}

// Hands received packets to a board as the session does: the text is framed,
// each packet parsed once; items are rendered, lock changes and zoom factors
// applied, and anything else is left out. `slot` is the control slot they
// came from.
inline void receive(Board& board, const QByteArray& wire, int slot = 0) {
    wire::Framer framer;
    std::vector<QByteArray> received = framer.feed(wire);
    if (auto rest = framer.flush())
        received.push_back(*rest);
    for (const QByteArray& packet : received) {
        if (const auto lock = wire::Lock::decode(packet); lock && packet.startsWith('B'))
            board.ApplyLock(lock->locked, slot);
        else if (const auto zoom = wire::Zoom::decode(packet))
            board.ApplyZoom(zoom->factor);
        else if (const auto item = wire::decodeItem(packet))
            board.RenderBoardItem(*item);
    }
}

struct BoardFixture {
    FakeLink link;
    std::unique_ptr<Board> board;
    QImage map;

    explicit BoardFixture(Role role = Role::Host, bool live = true, int width = 64,
                          int height = 48) {
        link.sessionRole = role;
        link.live = live;
        board = std::make_unique<Board>(link);
        map = patternMap(width, height);
        board->setMapPicture(map);
    }

    std::uint32_t at(int x, int y) const {
        return board->picMap().pixel(QPoint(x, y)).value_or(0xFFFFFFFFu);
    }
    std::uint32_t mapAt(int x, int y) const { return toBgr(QColor(map.pixel(x, y))); }
    // True when every pixel of the board outside `except` is the clean map's.
    bool cleanOutside(const QRect& except) const {
        const QImage& img = board->picMap().image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (!except.contains(x, y) &&
                    (img.pixel(x, y) & 0xFFFFFF) != (map.pixel(x, y) & 0xFFFFFF))
                    return false;
        return true;
    }
};

} // namespace kelvarn::test
