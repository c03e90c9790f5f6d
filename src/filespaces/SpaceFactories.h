#pragma once
// One factory per kind of location: a server's takes the parsed location, the side's
// credentials (the login is LoginCredentials of the two) and the settings of its kind; the
// others need only their settings, as their paths come with every call. Each returns a space
// ready for the engine to hand its panel and sinks. NewFileSpaceFor picks the factory by the
// location's kind. GUI thread, as every space is made there.

#include "filespaces/SpaceSettings.h"
#include "foundation/FileSpace.h"
#include "foundation/Location.h"

#include <QString>
#include <memory>

std::unique_ptr<TFileSpace> NewLocalSpace(const TLocalSpaceSettings& Settings);
// A port of 0 keeps the default port 21. The environment's FORVIK_STALL_SECONDS, when above 0,
// is how long a connection may go without progress.
std::unique_ptr<TFileSpace> NewFtpSpace(const TLocation& Location, const TCredentials& Side,
                                        const TFtpSpaceSettings& Settings, const QString& Proxy);
// A port of 0 is the default port 22.
std::unique_ptr<TFileSpace> NewSftpSpace(const TLocation& Location, const TCredentials& Side);
std::unique_ptr<TFileSpace> NewDavSpace(const TLocation& Location, const TCredentials& Side, TMemo* Transcript);
std::unique_ptr<TFileSpace> NewZipSpace();
std::unique_ptr<TFileSpace> NewRarSpace();

std::unique_ptr<TFileSpace> NewFileSpaceFor(const TLocation& Location, const TCredentials& Side,
                                            const TSpaceSettings& Settings);
