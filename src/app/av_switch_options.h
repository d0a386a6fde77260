// The "AvSwitch Option" of the session that runs and the one the operator chose, kept together in
// one atomic word. The window and the engine's threads (the re-login, start-up) read and change
// them on their own threads; a reader always sees the two of one store, never one of a store and
// the other of the store before it. The two differ while the session runs audio only for video it
// cannot have (pictures the window cannot show, a video stream the server refuses): the session
// then runs 2, and the option chosen, which Save writes and a login the operator starts begins
// from, stays as the operator chose it.
#pragma once

#include <atomic>
#include <cstdint>

class AvSwitchOptions {
 public:
  struct Pair {
    std::uint8_t session = 0;
    std::uint8_t chosen = 0;
    friend bool operator==(const Pair&, const Pair&) = default;
  };

  AvSwitchOptions() = default;
  AvSwitchOptions(const AvSwitchOptions&) = delete;
  AvSwitchOptions& operator=(const AvSwitchOptions&) = delete;

  // The session's option: the streams, the AV SWITCH face, records and snapshots follow it.
  std::uint8_t load() const { return Both().session; }
  operator std::uint8_t() const { return load(); }
  // The option the operator chose.
  std::uint8_t Chosen() const { return Both().chosen; }
  Pair Both() const { return Unpack(m_word.load()); }

  void Store(Pair options) { m_word.store(Pack(options)); }
  // The session runs the option chosen: both become `option` (the settings file's value, a test's
  // set-up).
  AvSwitchOptions& operator=(std::uint8_t option) {
    Store({option, option});
    return *this;
  }
  // Replaces the pair with change(pair) as one step, however other threads store meanwhile;
  // returns the pair it replaced.
  template <typename Change>
  Pair Update(Change change) {
    std::uint16_t word = m_word.load();
    while (!m_word.compare_exchange_weak(word, Pack(change(Unpack(word))))) {
    }
    return Unpack(word);
  }

 private:
  static constexpr std::uint16_t Pack(Pair options) {
    return static_cast<std::uint16_t>(options.chosen << 8 | options.session);
  }
  static constexpr Pair Unpack(std::uint16_t word) {
    return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
  }

  std::atomic<std::uint16_t> m_word{0};
};
