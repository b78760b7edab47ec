/*
 * One atomic pointer holds the hook for the whole process; release and acquire let any thread swap
 * it safely.
 */
#include "zucomm/FaultPoint.h"

#include <atomic>

namespace zu::comm {

namespace {
std::atomic<FaultHook> g_hook{nullptr};
}  // namespace

void setFaultHook(FaultHook hook) noexcept { g_hook.store(hook, std::memory_order_release); }

void reachFaultPoint(FaultPoint where) {
    if (const FaultHook hook = g_hook.load(std::memory_order_acquire)) hook(where);
}

}  // namespace zu::comm
