#pragma once

namespace zu::comm {

// Places inside the library where the system can make a C API call fail: a lock it refuses,
// memory for the work handed to the I/O thread, a thread it cannot start; and places on the
// I/O thread where a handler can fail. Nothing happens there in normal use; a test installs
// a hook that throws at a chosen place and checks that the operation returns its failure
// value (or that only the connection concerned is closed) and that the link works afterwards.
enum class FaultPoint {
    LockTable,      // a call from the C API takes the slot table's lock
    PostToIo,       // a command hands its frames (or a close) to the I/O thread
    StartIoThread,  // ConfigZu starts the I/O thread, with the port already open
    // On the I/O thread:
    HandleFrame,       // a connection handles a frame it has received
    AcceptConnection,  // the server sets up a connection it has just accepted
};

using FaultHook = void (*)(FaultPoint);

// nullptr removes the hook. The hook runs on the thread that reaches the place.
void setFaultHook(FaultHook hook) noexcept;

// Runs the hook, if one is set; what it throws goes to the caller.
void reachFaultPoint(FaultPoint where);

}  // namespace zu::comm
