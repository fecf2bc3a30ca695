#pragma once

// A raw TCP peer that joins a Kelvarn host late, the way a client does
// (control channel, welcome, user name, then the drawing channel), and takes
// in the replay of the board's story on its own thread, checking every item
// and timing the whole.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarn::bench {

class LatePeer {
  public:
    struct Result {
        bool ok = false;
        std::string error;
        double seconds = 0;       // drawing connection made to the last story item in
        std::int64_t startNs = 0; // monotonic, when the drawing connection was made
        std::int64_t endNs = 0;
        std::size_t items = 0;   // story items received
        std::size_t anchors = 0; // points that only start the line after them
        std::size_t bytes = 0;
    };

    // The story's items as they travel; the peer expects each exactly once.
    explicit LatePeer(const std::vector<std::string>& story);
    ~LatePeer();
    LatePeer(const LatePeer&) = delete;
    LatePeer& operator=(const LatePeer&) = delete;

    // Joins, takes the replay in and returns when every story item is in or
    // `timeoutMs` has passed. Packets that arrive meanwhile and are not story
    // items (items drawn meanwhile, a roster) are counted, not judged.
    Result join(std::uint16_t controlPort, std::uint16_t drawPort, int timeoutMs);
    void close();

  private:
    int connectTo(std::uint16_t port, std::string& error);
    void takeApart(std::string& buffer, bool drawing, Result& r);

    std::unordered_map<std::string, int> m_expected; // item -> times still to come
    std::size_t m_total = 0;
    int m_control = -1;
    int m_drawing = -1;
};

} // namespace kelvarn::bench
