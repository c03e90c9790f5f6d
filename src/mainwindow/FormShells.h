#pragma once
// The windows that the program entry and the main window's Startup make: each is a QDialog with
// its component name (the class name without the leading "T") as object name, made once and kept
// for the run. Those declared here are still shells that later work fills; the commands that
// would show them stay disabled until their dialogs exist.

#include "mainwindow/AboutBox.h"
#include "mainwindow/FileChangeConfirmationForm.h"
#include "mainwindow/NotCopiedForm.h"
#include "mainwindow/SyncOptionsForm.h"

#include <QDialog>
#include <memory>

// Made by the program entry after the main window, in this order (TEntryForms).
class TNewDirForm : public QDialog {
 public:
  TNewDirForm();
};
class TEditProfilesForm : public QDialog {
 public:
  TEditProfilesForm();
};

// Made by Startup and owned by the main window, in this order (TOwnedForms).
class TBinaryToAsciiConvertersFrm : public QDialog {
 public:
  explicit TBinaryToAsciiConvertersFrm(QWidget* Owner);
};
class TRestartScanDlg : public QDialog {
 public:
  explicit TRestartScanDlg(QWidget* Owner);
};
class TFtpDetailsDlg : public QDialog {
 public:
  explicit TFtpDetailsDlg(QWidget* Owner);
  // Lays out the two transcript panels; the shell has none yet.
  void FormResize() {}
};
class TOptionsForm : public QDialog {
 public:
  explicit TOptionsForm(QWidget* Owner);
};
class TRevkeepForm : public QDialog {
 public:
  explicit TRevkeepForm(QWidget* Owner);
};

struct TEntryForms {
  std::unique_ptr<TFileChangeConfirmationFormNew> FileChangeConfirmationFormNew;
  std::unique_ptr<TNewDirForm> NewDirForm;
  std::unique_ptr<TNotCopiedForm> NotCopiedForm;
  std::unique_ptr<TEditProfilesForm> EditProfilesForm;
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

// Startup's dialogs, made in their order as children of Owner (which frees them).
TOwnedForms CreateOwnedForms(QWidget* Owner);
