#include "kit/wayland/seat_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace velmo::testkit {
namespace {

// The parts of the wire protocol the proxy reads: the requests that make
// seats and their devices, the events that say what a seat has.
constexpr std::uint32_t kDisplayId = 1;
constexpr std::uint16_t kGetRegistry = 1;     // wl_display request
constexpr std::uint16_t kDeleteId = 1;        // wl_display event
constexpr std::uint16_t kBind = 0;            // wl_registry request
constexpr std::uint16_t kGetPointer = 0;      // wl_seat requests
constexpr std::uint16_t kGetKeyboard = 1;
constexpr std::uint16_t kGetTouch = 2;
constexpr std::uint16_t kCapabilities = 0;    // wl_seat event
constexpr std::uint16_t kPointerRelease = 1;  // wl_pointer request
constexpr std::uint16_t kKeyboardRelease = 0; // wl_keyboard request
constexpr std::uint16_t kTouchRelease = 0;    // wl_touch request
constexpr std::uint16_t kKeymap = 0;          // wl_keyboard event, the one that carries a descriptor
constexpr std::uint32_t kPointerBit = 1, kKeyboardBit = 2, kTouchBit = 4;
constexpr std::size_t kMaxFds = 28;           // libwayland's most per message

std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t w;
  std::memcpy(&w, bytes.data() + at, 4);
  return w;
}

// The header of the whole message at `at`, if one is there.
struct Header {
  std::uint32_t id, size;
  std::uint16_t opcode;
};
std::optional<Header> WholeMessage(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  if (bytes.size() - at < 8) return std::nullopt;
  const Header h{Word(bytes, at), Word(bytes, at + 4) >> 16, static_cast<std::uint16_t>(Word(bytes, at + 4) & 0xFFFF)};
  if (h.size < 8 || bytes.size() - at < h.size) return std::nullopt;
  return h;
}

std::string ValueOf(const std::vector<std::string>& env, const std::string& name) {
  for (const auto& entry : env) {
    if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
  }
  return {};
}

// Sends all of `bytes` and passes `fds` with them (closing ours).
void SendAll(int socket, const std::uint8_t* bytes, std::size_t size, std::deque<int>& fds) {
  while (size > 0 || !fds.empty()) {
    const std::size_t count = std::min(fds.size(), kMaxFds);
    char control[CMSG_SPACE(sizeof(int) * kMaxFds)] = {};
    std::uint8_t nothing = 0;
    iovec io{const_cast<std::uint8_t*>(size > 0 ? bytes : &nothing), size};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = size > 0 ? 1 : 0;
    if (count > 0) {
      message.msg_control = control;
      message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
      cmsghdr* header = CMSG_FIRSTHDR(&message);
      header->cmsg_level = SOL_SOCKET;
      header->cmsg_type = SCM_RIGHTS;
      header->cmsg_len = CMSG_LEN(sizeof(int) * count);
      for (std::size_t i = 0; i < count; ++i) std::memcpy(CMSG_DATA(header) + i * sizeof(int), &fds[i], sizeof(int));
    }
    if (size == 0 && count > 0) {
      // Descriptors ride on bytes; with none left to send they wait for the next.
      return;
    }
    const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return;  // the other end has gone; the loop sees it
    }
    for (std::size_t i = 0; i < count; ++i) close(fds[i]);
    fds.erase(fds.begin(), fds.begin() + static_cast<std::ptrdiff_t>(count));
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
}

// Reads what is there, appending bytes and descriptors; false at the end.
bool Receive(int socket, std::vector<std::uint8_t>& bytes, std::deque<int>& fds) {
  std::uint8_t buffer[4096];
  char control[CMSG_SPACE(sizeof(int) * kMaxFds)];
  iovec io{buffer, sizeof buffer};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  for (cmsghdr* h = CMSG_FIRSTHDR(&message); h != nullptr; h = CMSG_NXTHDR(&message, h)) {
    if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t n = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < n; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(h) + i * sizeof(int), sizeof(int));
      fds.push_back(fd);
    }
  }
  bytes.insert(bytes.end(), buffer, buffer + got);
  return true;
}

struct Device {
  std::uint32_t seat;  // the wl_seat it came from
  std::uint32_t kind;  // kPointerBit, kKeyboardBit or kTouchBit
  bool silent = false; // taken away: its events are dropped
};

struct Seat {
  std::uint32_t capabilities = 0;  // as the compositor gives them
  std::uint32_t taken = 0;         // the kinds of device the client has asked it for
};

struct Connection {
  int client = -1, server = -1;
  std::vector<std::uint8_t> requests;  // client bytes not yet read through
  std::vector<std::uint8_t> events;    // compositor bytes of a message not yet whole
  std::deque<int> client_fds, server_fds;
  std::uint32_t registry_ids[8] = {};
  std::map<std::uint32_t, Seat> seats;           // by wl_seat id
  std::map<std::uint32_t, Device> devices;       // wl_pointer and wl_keyboard ids
  bool tell_seats = false;                        // a change of capabilities to send

  bool IsRegistry(std::uint32_t id) const {
    for (const auto r : registry_ids) {
      if (r == id && id != 0) return true;
    }
    return false;
  }
};

}  // namespace

struct SeatProxy::State {
  std::string folder, socket_path, compositor_socket;
  int listener = -1;
  int wake[2] = {-1, -1};
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::uint32_t limit = ~0u;  // the capabilities seats may have
  std::deque<Connection> connections;

  void Run();
  void Accept();
  void FromClient(Connection& c, std::size_t fresh);
  bool FromCompositor(Connection& c);
  void TellSeats(Connection& c);
  bool Released() const;
  bool Equipped() const;
};

SeatProxy::SeatProxy(const NestedCompositor& compositor) : compositor_(compositor), state_(new State) {
  static std::atomic<int> serial{0};
  State& s = *state_;
  const auto env = compositor.ClientEnvironment();
  const std::string display = ValueOf(env, "WAYLAND_DISPLAY");
  s.compositor_socket = display.starts_with("/") ? display : ValueOf(env, "XDG_RUNTIME_DIR") + "/" + display;
  s.folder = (std::filesystem::temp_directory_path() /
              ("velmo-seat-proxy-" + std::to_string(getpid()) + "-" + std::to_string(serial++)))
                 .string();
  std::filesystem::create_directories(s.folder);
  // The compositor's clients may run as an account of their own (sway's).
  chmod(s.folder.c_str(), 0755);
  s.socket_path = s.folder + "/wayland";
  s.listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, s.socket_path.c_str(), sizeof address.sun_path - 1);
  if (s.listener < 0 || bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(s.listener, 4) != 0 || pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot make the seat proxy's socket at " + s.socket_path);
  }
  chmod(s.socket_path.c_str(), 0777);
  s.thread = std::thread([&s] { s.Run(); });
}

SeatProxy::~SeatProxy() {
  State& s = *state_;
  s.stop = true;
  [[maybe_unused]] const auto ignored = write(s.wake[1], "x", 1);
  s.thread.join();
  for (Connection& c : s.connections) {
    close(c.client), close(c.server);
    for (const int fd : c.client_fds) close(fd);
    for (const int fd : c.server_fds) close(fd);
  }
  close(s.listener), close(s.wake[0]), close(s.wake[1]);
  std::error_code ignore;
  std::filesystem::remove_all(s.folder, ignore);
}

std::vector<std::string> SeatProxy::ClientEnvironment() const {
  std::vector<std::string> env;
  for (const auto& entry : compositor_.ClientEnvironment()) {
    if (!entry.starts_with("WAYLAND_DISPLAY=")) env.push_back(entry);
  }
  env.push_back("WAYLAND_DISPLAY=" + state_->socket_path);
  return env;
}

void SeatProxy::LimitCapabilities(std::uint32_t capabilities) {
  {
    std::lock_guard lock(state_->mutex);
    state_->limit = capabilities;
    for (Connection& c : state_->connections) {
      for (auto& [id, device] : c.devices) {
        if ((device.kind & capabilities) == 0) device.silent = true;
      }
      c.tell_seats = true;
    }
  }
  [[maybe_unused]] const auto ignored = write(state_->wake[1], "x", 1);
}

void SeatProxy::RestoreCapabilities() { LimitCapabilities(~0u); }

bool SeatProxy::WaitForReleases(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout, [this] { return state_->Released(); });
}

bool SeatProxy::WaitForDevices(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout, [this] { return state_->Equipped(); });
}

bool SeatProxy::State::Released() const {
  for (const Connection& c : connections) {
    for (const auto& [id, device] : c.devices) {
      if (device.silent) return false;
    }
  }
  return true;
}

bool SeatProxy::State::Equipped() const {
  for (const Connection& c : connections) {
    for (const auto& [seat, info] : c.seats) {
      for (const std::uint32_t kind : {kPointerBit, kKeyboardBit, kTouchBit}) {
        if ((info.capabilities & info.taken & limit & kind) == 0) continue;
        bool live = false;
        for (const auto& [id, device] : c.devices) live = live || (device.seat == seat && device.kind == kind && !device.silent);
        if (!live) return false;
      }
    }
  }
  return !connections.empty();
}

void SeatProxy::State::Run() {
  while (!stop) {
    std::vector<pollfd> fds{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
    {
      std::lock_guard lock(mutex);
      for (const Connection& c : connections) {
        fds.push_back({c.client, POLLIN, 0});
        fds.push_back({c.server, POLLIN, 0});
      }
    }
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    char drain[64];
    while (read(wake[0], drain, sizeof drain) > 0) {
    }
    if (stop) return;
    std::lock_guard lock(mutex);
    if ((fds[1].revents & POLLIN) != 0) Accept();
    for (std::size_t i = 0; i < connections.size(); ++i) {
      Connection& c = connections[i];
      const std::size_t at = 2 + 2 * i;
      bool open = true;
      if (at < fds.size() && fds[at].revents != 0) {
        const std::size_t fresh = c.requests.size();
        open = Receive(c.client, c.requests, c.client_fds);
        if (open) FromClient(c, fresh);
      }
      if (open && at + 1 < fds.size() && fds[at + 1].revents != 0) open = FromCompositor(c);
      if (open && c.tell_seats && c.events.empty()) TellSeats(c);
      if (!open) {
        close(c.client), close(c.server);
        c.client = c.server = -1;
      }
    }
    std::erase_if(connections, [](const Connection& c) { return c.client < 0; });
    changed.notify_all();
  }
}

void SeatProxy::State::Accept() {
  const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, compositor_socket.c_str(), sizeof address.sun_path - 1);
  if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(client);
    if (server >= 0) close(server);
    return;
  }
  Connection& c = connections.emplace_back();
  c.client = client, c.server = server;
}

void SeatProxy::State::FromClient(Connection& c, std::size_t fresh) {
  // Requests pass at once, from byte `fresh` on; the whole ones are read
  // for what they make.
  SendAll(c.server, c.requests.data() + fresh, c.requests.size() - fresh, c.client_fds);
  std::size_t at = 0;
  while (const auto header = WholeMessage(c.requests, at)) {
    const auto [id, size, opcode] = *header;
    if (id == kDisplayId && opcode == kGetRegistry) {
      for (auto& r : c.registry_ids) {
        if (r == 0) {
          r = Word(c.requests, at + 8);
          break;
        }
      }
    } else if (c.IsRegistry(id) && opcode == kBind) {
      const std::uint32_t length = Word(c.requests, at + 12);
      const std::string interface(reinterpret_cast<const char*>(c.requests.data() + at + 16), length > 0 ? length - 1 : 0);
      const std::size_t after = at + 16 + ((length + 3) & ~3u);
      if (interface == "wl_seat") c.seats[Word(c.requests, after + 4)] = {};
    } else if (c.seats.contains(id) && (opcode == kGetPointer || opcode == kGetKeyboard || opcode == kGetTouch)) {
      const std::uint32_t kind = opcode == kGetPointer ? kPointerBit : opcode == kGetKeyboard ? kKeyboardBit : kTouchBit;
      c.devices[Word(c.requests, at + 8)] = {id, kind};
      c.seats[id].taken |= kind;
    } else if (const auto device = c.devices.find(id); device != c.devices.end()) {
      const std::uint16_t release_opcode = device->second.kind == kPointerBit    ? kPointerRelease
                                           : device->second.kind == kKeyboardBit ? kKeyboardRelease
                                                                                 : kTouchRelease;
      const bool release = opcode == release_opcode;
      if (release) c.devices.erase(device);
    }
    at += size;
  }
  c.requests.erase(c.requests.begin(), c.requests.begin() + static_cast<std::ptrdiff_t>(at));
}

bool SeatProxy::State::FromCompositor(Connection& c) {
  if (!Receive(c.server, c.events, c.server_fds)) return false;
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  while (const auto header = WholeMessage(c.events, at)) {
    const auto [id, size, opcode] = *header;
    std::vector<std::uint8_t> message(c.events.begin() + static_cast<std::ptrdiff_t>(at),
                                      c.events.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
    if (id == kDisplayId && opcode == kDeleteId) {
      // The id may be used again, for anything.
      const std::uint32_t gone = Word(message, 8);
      c.devices.erase(gone);
      c.seats.erase(gone);
    } else if (c.seats.contains(id) && opcode == kCapabilities) {
      c.seats[id].capabilities = Word(message, 8);
      const std::uint32_t shown = c.seats[id].capabilities & limit;
      std::memcpy(message.data() + 8, &shown, 4);
    } else if (const auto device = c.devices.find(id); device != c.devices.end() && device->second.silent) {
      // A device that is gone says nothing more; a keymap's descriptor goes with it.
      if (device->second.kind == kKeyboardBit && opcode == kKeymap && !c.server_fds.empty()) {
        close(c.server_fds.front());
        c.server_fds.pop_front();
      }
      continue;
    }
    out.insert(out.end(), message.begin(), message.end());
  }
  c.events.erase(c.events.begin(), c.events.begin() + static_cast<std::ptrdiff_t>(at));
  SendAll(c.client, out.data(), out.size(), c.server_fds);
  return true;
}

void SeatProxy::State::TellSeats(Connection& c) {
  c.tell_seats = false;
  std::vector<std::uint8_t> out;
  for (const auto& [id, seat] : c.seats) {
    const std::uint32_t words[3] = {id, 12u << 16 | kCapabilities, seat.capabilities & limit};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words);
    out.insert(out.end(), bytes, bytes + sizeof words);
  }
  std::deque<int> none;
  SendAll(c.client, out.data(), out.size(), none);
}

}  // namespace velmo::testkit
