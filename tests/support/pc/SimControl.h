// Test-side client of the simulated handheld's control port: sets its fault
// switches and settings, and reads back what it recorded.
#pragma once

#include <string>

#include "pc/link/DeviceAddress.h"

class SimControl {
public:
    // Address and port come from the environment that tests/support/with-sim sets.
    SimControl();

    // The four numbers of the simulator's loopback address.
    void Address(int& a1, int& a2, int& a3, int& a4) const;
    const std::string& AddressText() const { return m_address; }
    DeviceAddress Device() const;

    // Back to the start-up settings; recordings emptied. Throws nothing: a
    // failed request fails the running test.
    void Reset();
    void Set(const std::string& key, const std::string& value);
    std::string Get(const std::string& key);

private:
    std::string Request(const std::string& line);

    std::string m_address;
    int m_port;
};
