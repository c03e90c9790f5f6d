#pragma once
// The windows that the program entry and the main window's Startup make: each is a QDialog with
// its component name (the class name without the leading "T") as object name, made once and kept
// for the run.

#include "mainwindow/AboutBox.h"
#include "mainwindow/BinaryToAsciiConvertersFrm.h"
#include "mainwindow/FileChangeConfirmationForm.h"
#include "mainwindow/FtpDetailsDlg.h"
#include "mainwindow/NewDirForm.h"
#include "mainwindow/NotCopiedForm.h"
#include "mainwindow/OptionsForm.h"
#include "mainwindow/RestartScanDlg.h"
#include "mainwindow/RevkeepForm.h"
#include "mainwindow/SyncOptionsForm.h"

#include <QDialog>
#include <memory>

// Made by the program entry after the main window, in this order.
struct TEntryForms {
  std::unique_ptr<TFileChangeConfirmationFormNew> FileChangeConfirmationFormNew;
  std::unique_ptr<TNewDirForm> NewDirForm;
  std::unique_ptr<TNotCopiedForm> NotCopiedForm;
};

// The program entry's forms, made in their order.
TEntryForms CreateEntryForms();

struct TOwnedForms {
  TBinaryToAsciiConvertersFrm* BinaryToAsciiConvertersFrm;
  TRestartScanDlg* RestartScanDlg;
  TFtpDetailsDlg* FtpDetailsDlg;
  TOptionsForm* OptionsForm;
  TRevkeepForm* RevkeepForm;
  TSyncOptionsForm* SyncOptionsForm;
  TAboutBox* AboutBox;
};

class TForvikEngine;

// Startup's dialogs, made in their order as children of Owner (which frees them); the dialogs
// with engine state show Engine's, the options dialog OptionsForm.
TOwnedForms CreateOwnedForms(QWidget* Owner, TForvikEngine& Engine, TOptionsFormState& OptionsForm);
