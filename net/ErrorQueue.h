#pragma once

#include <cstddef>

#include "net/DeliveryError.h"

namespace corvane::net {

// Asks the kernel to keep the errors of what fd sends in its error queue (IP_RECVERR), ICMP messages from
// routers and destinations included, which a socket that is not connected never hears of otherwise.
// False when it cannot; the socket works on without them.
bool KeepDeliveryErrors(int fd);

// Once a socket keeps them, a new error is also left pending on it: the next send or receive fails once
// with its errno, whatever that call's own datagram, and each error read from the queue leaves the next
// one pending. True for the errnos that ICMP messages leave so: such a failure tells of an earlier
// datagram and is no failure of the call.
bool LeftByAnEarlierDatagram(int number);

// Reads up to most errors from fd's error queue without waiting and hands each to told (when set);
// returns how many it read. A socket whose queue holds errors signals POLLERR, which wakes a read
// notifier again and again until the queue is empty; the last error read clears the pending one.
std::size_t ReadErrorQueue(int fd, std::size_t most, const DeliveryErrorWatcher& told);

}  // namespace corvane::net
