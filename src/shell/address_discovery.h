#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace kelvarn {

class Platform;

// Finds the address to give to the others: the public one as the lookup
// server sees it, or the machine's own on its network. The lookup runs in the
// background so the window stays responsive; only the newest request may set
// the address box, so a slow reply never overwrites a later choice.
class AddressDiscovery final : public QObject {
    Q_OBJECT
  public:
    static constexpr char kFormLoad[] = "Form Load";
    static constexpr char kLocalIp[] = "Local IP";
    static constexpr char kExternalIp[] = "External IP";
    static constexpr char kError[] = "Error";
    static constexpr char kLookupPath[] = "/Kelvarn/ipstatus.asp";
    static constexpr char kLookupServerVariable[] = "KELVARN_LOOKUP_URL";
    static constexpr int kLookupTimeoutMs = 60000;

    // The lookup server comes from KELVARN_LOOKUP_URL; without it every
    // lookup counts as failed at once, which shows the local address.
    explicit AddressDiscovery(Platform& platform, QObject* parent = nullptr);

    // Replaces the lookup server ("http://host:port" or a bare host name);
    // an empty text means none.
    void setLookupServer(const QString& server);
    // The full address of the lookup request, empty when there is no server.
    QUrl lookupUrl() const { return m_url; }
    // The machine's own address; net::Channel::localAddress() unless replaced.
    void setLocalAddressSource(std::function<QString()> source);

    // "Form Load", "Local IP" or "External IP"; any other text does nothing.
    void ShowOwnAddress(const QString& mode);

    // The address in a reply body: the text after its last CR LF, or all of
    // it when it holds none.
    static QString lastLine(const QByteArray& body);

    // True while a lookup is on its way.
    bool isLooking() const { return m_looking; }
    // The user typed an address: the box is theirs now, and an answer still
    // on its way is no longer wanted.
    void userTyped();

  signals:
    // The text the address box `txtIP` is to show.
    void addressChanged(const QString& text);
    // The item the selector `cboIP` is to show; only the start-up lookup sets it.
    void selectorChanged(const QString& item);

  private:
    void lookup(std::function<void(const QByteArray& body)> done);
    QString localAddress() const;

    Platform& m_platform;
    QUrl m_url;
    std::function<QString()> m_localAddress;
    quint64 m_generation = 0;
    bool m_looking = false;
};

} // namespace kelvarn
