/*
 * Owns one I/O thread and the terminals that run on it. The constructor starts the thread, add()
 * registers and starts a link together with its Terminal handle, and the destructor stops the
 * links before it joins. The mutex guards both lists against callers on different threads.
 */
#include "emulator/Emulator.h"

#include <asio.hpp>
#include <mutex>
#include <thread>

#include "emulator/TerminalLink.h"

namespace zu::emu {

struct Emulator::Impl {
    // Declared first so that it is destroyed last, after the links that were built on it.
    asio::io_context io;
    // Keeps run() from returning while there is nothing to do, as before the first add().
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::mutex mutex;
    std::vector<std::unique_ptr<Terminal>> terminals;
    std::vector<std::shared_ptr<TerminalLink>> links;
    std::thread thread;
};

Emulator::Emulator() : m_impl(std::make_unique<Impl>()) {
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->io.run(); });
}

Emulator::~Emulator() {
    {
        std::lock_guard lock(m_impl->mutex);
        for (auto& link : m_impl->links) link->stop();
    }
    // Once every connection and timer is cancelled the I/O thread runs out of work.
    m_impl->work.reset();
    m_impl->thread.join();
}

Terminal& Emulator::add(TerminalOptions options) {
    validate(options);
    auto link = std::make_shared<TerminalLink>(m_impl->io, std::move(options));
    std::unique_ptr<Terminal> terminal(new Terminal(link));
    // Taken before the move below; the object stays on the heap, so the reference survives growth
    // of the list.
    Terminal& result = *terminal;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->links.push_back(link);
        m_impl->terminals.push_back(std::move(terminal));
    }
    link->start();
    return result;
}

std::vector<Terminal*> Emulator::terminals() {
    std::lock_guard lock(m_impl->mutex);
    std::vector<Terminal*> result;
    for (auto& terminal : m_impl->terminals) result.push_back(terminal.get());
    return result;
}

}  // namespace zu::emu
