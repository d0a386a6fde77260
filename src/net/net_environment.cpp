/*
 * Holds the network settings the program reads through Environment(): an in-memory implementation
 * whose every getter and setter works under one lock, a process-wide pointer that may replace the
 * default AppNetEnvironment, and a server address and web port staged aside. The staged values
 * change nothing until ApplyPendingChanges writes them into a given environment.
 */
#include "net/net_environment.h"

#include <atomic>
#include <optional>

#include "net/app_net_environment.h"

namespace net {

std::string MemoryNetEnvironment::ServerName() const {
  std::lock_guard lock(m_Lock);
  return m_strServerName;
}
void MemoryNetEnvironment::SetServerName(const std::string& name) {
  std::lock_guard lock(m_Lock);
  m_strServerName = name;
}
std::string MemoryNetEnvironment::ServerAddress() const {
  std::lock_guard lock(m_Lock);
  return m_strServerAddress;
}
void MemoryNetEnvironment::SetServerAddress(const std::string& address) {
  std::lock_guard lock(m_Lock);
  m_strServerAddress = address;
}
uint16_t MemoryNetEnvironment::WebPort() const {
  std::lock_guard lock(m_Lock);
  return m_wWebPort;
}
void MemoryNetEnvironment::SetWebPort(uint16_t port) {
  std::lock_guard lock(m_Lock);
  m_wWebPort = port;
}
std::string MemoryNetEnvironment::SessionId() const {
  std::lock_guard lock(m_Lock);
  return m_strSessionId;
}
void MemoryNetEnvironment::SetSessionId(const std::string& id) {
  std::lock_guard lock(m_Lock);
  // An id of 70 characters keeps its first 63; a shorter one is stored whole.
  m_strSessionId = id.substr(0, 63);  // the session buffer holds 63 characters and a NUL
}
std::string MemoryNetEnvironment::LocalAddress() const {
  std::lock_guard lock(m_Lock);
  return m_strLocalAddress;
}
void MemoryNetEnvironment::SetLocalAddress(const std::string& address) {
  std::lock_guard lock(m_Lock);
  m_strLocalAddress = address;
}

namespace {

AppNetEnvironment& DefaultEnvironment() {
  // Made on first use, so the fallback exists even when no environment was ever installed.
  static AppNetEnvironment environment;
  return environment;
}

// Null means none is installed; the pointer is not owned, so an installed environment must outlive
// its use.
std::atomic<INetEnvironment*> g_environment{nullptr};

struct PendingChanges {
  std::mutex lock;
  std::optional<std::string> serverAddress;  // PendingServerAddress
  std::optional<uint16_t> webPort;           // PendingWebPort
};

PendingChanges& Pending() {
  static PendingChanges pending;
  return pending;
}

}  // namespace

INetEnvironment& Environment() {
  INetEnvironment* installed = g_environment.load();
  return installed != nullptr ? *installed : DefaultEnvironment();
}

void SetEnvironment(INetEnvironment* environment) {
  // Passing null brings back the default environment.
  g_environment.store(environment);
}

void SetPendingServerAddress(const std::string& dotted) {
  std::lock_guard lock(Pending().lock);
  Pending().serverAddress = dotted;
}

void SetPendingWebPort(uint16_t port) {
  std::lock_guard lock(Pending().lock);
  Pending().webPort = port;
}

void ClearPendingChanges() {
  std::lock_guard lock(Pending().lock);
  Pending().serverAddress.reset();
  Pending().webPort.reset();
}

// Each staged value is written once and then reset, so a second call changes nothing; an unstaged
// value leaves the environment's own. The pending lock is held throughout, so a concurrent
// SetPending call waits until both values are applied.
void ApplyPendingChanges(INetEnvironment& environment) {
  std::lock_guard lock(Pending().lock);
  if (Pending().webPort) {
    environment.SetWebPort(*Pending().webPort);
    Pending().webPort.reset();
  }
  if (Pending().serverAddress) {
    environment.SetServerAddress(*Pending().serverAddress);
    Pending().serverAddress.reset();
  }
}

}  // namespace net
