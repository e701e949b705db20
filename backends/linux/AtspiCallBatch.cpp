#include "backends/linux/AtspiCallBatch.h"

#include <gio/gio.h>

namespace tarvolen::linux_backend {

AtspiCallBatch::AtspiCallBatch(const AtspiRoute& route, int timeoutMs)
    : route_(route), timeoutMs_(timeoutMs), context_(g_main_context_new()) {
  // Replies are dispatched on this thread's own context, never on a toolkit's main loop.
  g_main_context_push_thread_default(context_);
}

AtspiCallBatch::~AtspiCallBatch() {
  wait();
  for (Slot& slot : slots_)
    if (slot.reply) g_variant_unref(slot.reply);
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

void AtspiCallBatch::onReply(GObject* source, GAsyncResult* result, void* data) {
  auto* slot = static_cast<Slot*>(data);
  GError* error = nullptr;
  slot->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (error) {
    // An application that has gone answers no better than a hung one.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN))
      slot->batch->timedOut_ = true;
    g_error_free(error);
  }
  --slot->batch->left_;
}

GVariant** AtspiCallBatch::send(const std::string& path, const char* interface, const char* method,
                                GVariant* parameters, const char* replyType) {
  Slot& slot = slots_.emplace_back(Slot{this});
  if (!route_.connection || route_.busName.empty()) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return &slot.reply;
  }
  ++left_;
  g_dbus_connection_call(route_.connection, route_.direct ? nullptr : route_.busName.c_str(),
                         path.c_str(), interface, method, parameters, G_VARIANT_TYPE(replyType),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs_, nullptr,
                         &AtspiCallBatch::onReply, &slot);
  return &slot.reply;
}

void AtspiCallBatch::wait() {
  while (left_ > 0) g_main_context_iteration(context_, TRUE);
}

}  // namespace tarvolen::linux_backend
