#pragma once
// Which statuses the file list shows (the five show-filter buttons); the settings file carries
// them. GUI thread only.

struct TShowFlags {
  bool gbShowNormal = true;
  bool gbShowLeftOnly = true;
  bool gbShowLeftNewer = true;
  bool gbShowRightOnly = true;
  bool gbShowRightNewer = true;
};
