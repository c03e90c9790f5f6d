#include "compare/ScanDriver.h"

#include "compare/FetchLaunchers.h"

TScanDriver::TScanDriver(const std::atomic<bool>& HaltNow) : FHaltNow(HaltNow) {}

TScanDriver::~TScanDriver() = default;
