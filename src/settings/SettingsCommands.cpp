/*
 * Attaches itself to the host while alive; the host must outlive it.
 */
#include "settings/SettingsCommands.h"

TSettingsCommands::TSettingsCommands(TSettingsHost& Host) : E(Host) { E.AttachSettings(this); }

TSettingsCommands::~TSettingsCommands() { E.AttachSettings(nullptr); }
