/*
 * Sets up and tears down the scan driver; construction only binds references and starts no scan.
 */
#include "compare/ScanDriver.h"

#include "compare/FetchLaunchers.h"
#include "compare/SummaryRows.h"

// The arguments are kept by reference, so they must outlive the driver; a lambda passed as
// NameCompare would leave a dangling reference to a converted temporary.
TScanDriver::TScanDriver(std::array<TSide, 2>& Sides, TResultModel& Result, const TOptionsInForce& Options,
                         TViewSettings& View, TStatusLine& Status, const TRestartScanDlgState& RestartScanDlg,
                         TCommandStates& Commands, const TCommandLineSwitches& Switches,
                         TCommandLineRun& CommandLineRun, const TCompareFunc& NameCompare,
                         const TTreeNodeCompare& TreeNodeCompare, TListingCollector& Listings,
                         TPairClassifier& Classifier, std::atomic<bool>& HaltNow, TScanHooks& Hooks)
    : FSides(Sides),
      FResult(Result),
      FOptions(Options),
      FView(View),
      FStatus(Status),
      FRestartScanDlg(RestartScanDlg),
      FCommands(Commands),
      FSwitches(Switches),
      FCommandLineRun(CommandLineRun),
      FNameCompare(NameCompare),
      FTreeNodeCompare(TreeNodeCompare),
      FListings(Listings),
      FClassifier(Classifier),
      FHaltNow(HaltNow),
      FHooks(Hooks) {}

// Defaulted here because the header only declares TFetchLaunchers and TSummaryRows, and unique_ptr
// cannot delete an incomplete type.
TScanDriver::~TScanDriver() = default;
