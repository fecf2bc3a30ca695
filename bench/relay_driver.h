#pragma once

// Raw TCP peers of a Kelvarn host, all driven from one thread of their own so
// that the host's event loop is measured on its own: one peer sends stroke
// items on the drawing channel at a paced rate, every other peer receives
// them, and each arrival is checked against what was sent and timed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <time.h>
#endif

namespace kelvarn::bench {

class RelayDriver {
  public:
    // One measured stretch of items.
    struct Run {
        double offeredRate = 0; // items per second asked for
        double sentRate = 0;    // items per second the sender managed
        int items = 0;          // items sent
        int receivers = 0;
        std::int64_t deliveries = 0;   // arrivals that matched, over all receivers
        bool complete = false;         // every receiver got every item, unchanged and in order
        bool intact = true;            // nothing arrived that was not sent
        std::vector<double> latencyUs; // send to arrival, one per delivery
        std::vector<std::int64_t> latencySentNs; // per delivery: when its item was sent
        double seconds = 0;                      // first send to last arrival
        double hostCpuSeconds = 0;               // CPU the host's thread used meanwhile
    };

    // Chat lines through the host: some receivers also write lines, and
    // every receiver reads its control channel as a peer that ends a packet
    // without an end mark at a pause would (Framer::kIdleFlushMs).
    struct ChatRun {
        int authors = 0;
        double linesPerSecond = 0; // per author
        int lines = 0;             // lines sent
        int receivers = 0;
        std::int64_t delivered = 0;    // lines that arrived as a read of their own
        bool whole = true;             // no read held anything but one whole line
        bool ordered = true;           // each author's lines arrived in order, none twice
        bool complete = false;         // every receiver got every line
        std::vector<double> latencyUs; // send to arrival, one per delivery
        double slowestRate = 0;        // lines per second at the slowest receiver
        std::string problem;           // the first read that was not one whole line
    };

    // `receivers` peers receive; one more sends. Nothing connects yet.
    RelayDriver(std::uint16_t controlPort, std::uint16_t drawPort, int receivers);
    ~RelayDriver();
    RelayDriver(const RelayDriver&) = delete;
    RelayDriver& operator=(const RelayDriver&) = delete;

#if defined(__linux__)
    // The thread whose CPU time counts as the host's.
    void setHostThread(pthread_t thread);
#endif
    // Stops every wait at its next turn (a watchdog's last resort).
    void abort() {
        m_abort = true;
    }

    // Connects the sender and then every receiver as a client would: the
    // control channel, the welcome, the user name, then the drawing channel.
    // Finishes with sync(). False with a reason when anything fails.
    bool connectAll(std::string& error);
    // Sends probes until every receiver gets them, then a marker, and waits
    // until every receiver has read up to it, so the next run starts with
    // empty streams. False when that does not happen within a few seconds.
    bool sync(std::string& error);
    // Sends `items` stroke items at `rate` per second and collects them,
    // waiting at most `drain` after the last send for the stragglers.
    Run run(double rate, int items, std::chrono::milliseconds drain);
    // The first `authors` receivers each send `seconds` worth of chat lines
    // at `linesPerSecond`, each line at its own moment (a fixed pace with a
    // random phase and jitter, so that lines of different authors sometimes
    // meet), and every receiver collects the lines, waiting at most `drain`
    // after the last send.
    ChatRun chat(int authors, double linesPerSecond, double seconds,
                 std::chrono::milliseconds drain);
    void closeAll();

    static constexpr const char* kColour = "65280";

  private:
    struct Peer {
        int control = -1;
        int drawing = -1;
        std::string received; // drawing-channel bytes not yet taken apart
        std::size_t next = 0; // index of the item expected next
        bool intact = true;
        // Chat runs: control-channel arrivals with their times.
        std::vector<std::pair<std::int64_t, std::string>> controlArrivals;
    };

    int connectTo(std::uint16_t port, std::string& error);
    bool sendAll(int fd, const std::string& bytes);
    bool readControlUntil(Peer& peer, const std::string& mark, std::string& error);
    // Reads whatever is waiting on every socket; with timeoutNs > 0 it first
    // waits that long for something to arrive. Returns the arrival time.
    std::int64_t pump(std::int64_t timeoutNs);
    void takeApart(Peer& peer, std::int64_t arrivalNs);
    double hostCpu() const;
    const std::string& item(std::size_t i);

    std::uint16_t m_controlPort;
    std::uint16_t m_drawPort;
    std::vector<Peer> m_peers; // [0] sends, the rest receive
    std::atomic<bool> m_abort{false};
#if defined(__linux__)
    clockid_t m_hostClock{};
    bool m_haveHostClock = false;
#endif

    // State of the run in progress.
    enum class Mode { Idle, Sync, Measure, Chat } m_mode = Mode::Idle;
    std::vector<std::string> m_items;
    std::vector<std::int64_t> m_sentNs;
    std::size_t m_sent = 0;
    std::vector<double>* m_latencies = nullptr;
    std::vector<std::int64_t>* m_latencySent = nullptr;
    std::int64_t m_lastArrivalNs = 0;
    std::string m_marker;
};

} // namespace kelvarn::bench
