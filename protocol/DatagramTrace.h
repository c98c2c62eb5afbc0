#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/TraceLog.h"

namespace corvane::protocol {

// The four trace lines of a received datagram: "=======New Record=======", the receiving binding as
// ip:port, "Code:" with every byte from 32 to 126 as itself and a space and any other as "_" and two
// spaces, and "Hex:" with its HexTranscript. Kept as the datagram's bytes until the trace is read.
class DatagramTrace final : public model::DeferredLines {
  public:
    DatagramTrace(std::string_view datagram, std::string_view bindingIp, std::uint32_t bindingPort);

    std::size_t Count() const override { return 4; }
    std::size_t Size(std::size_t index) const override;
    std::string Render(std::size_t index) const override;

    std::vector<std::string> Lines() const;

  private:
    std::string bytes_;
    std::string binding_;
    std::size_t unprintable_;
};

}  // namespace corvane::protocol
