#pragma once

#include <functional>

namespace tarvolen {

// The search session as the shell drives it (main thread).
class SearchSession {
 public:
  virtual ~SearchSession() = default;
  virtual bool isOpen() = 0;
  virtual void open() = 0;
  virtual void close() = 0;
};

// A session over a controller reached through `get` on every call, so that a process-wide
// controller is made only when first used.
template <class Controller>
class ControllerSearchSession final : public SearchSession {
 public:
  explicit ControllerSearchSession(std::function<Controller&()> get) : get_(std::move(get)) {}
  bool isOpen() override { return get_().isOpen(); }
  void open() override { get_().open(); }
  void close() override { get_().close(); }

 private:
  std::function<Controller&()> get_;
};

// Closes an open session, else opens one.
inline void toggleSearch(SearchSession& session) {
  if (session.isOpen())
    session.close();
  else
    session.open();
}

}  // namespace tarvolen
