#pragma once

// A late joiner for the benchmarks: the tests' raw peer (raw_peer.h) joins a
// Kelvarn host the way a client does (the control connection, the welcome,
// the user name, then the drawing connection), takes in the replay of the
// board's story, checks every item and times the whole. It runs on a thread
// with an event loop of its own, so that the host's thread is measured on
// its own.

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

    // Joins, takes the replay in and leaves; returns when every story item
    // is in or `timeoutMs` has passed. Packets that arrive meanwhile and are
    // not story items (items drawn meanwhile, a roster) are counted, not
    // judged. Call it on a QThread: it runs that thread's event loop while
    // it waits.
    Result join(std::uint16_t controlPort, std::uint16_t drawPort, int timeoutMs);

  private:
    void takeApart(std::string& buffer, bool drawing, Result& r);

    std::unordered_map<std::string, int> m_expected; // item -> times still to come
    std::size_t m_total = 0;
};

} // namespace kelvarn::bench
