/*
 * Turns file operations on a WebDAV server into HTTP requests, and the server's listings into
 * resource objects. A listing takes two calls: LoadResourceList leaves the multistatus text in
 * FResponse, then ParseWbdavResponse builds resources from it, which operations on the selected
 * resource work with. An upload runs three requests in a row: the PUT, a PROPFIND of the new file
 * and a PROPPATCH of its times. The operations share FCmd, FHrefResMan and the manager's header
 * and body buffers, so one object carries one request at a time and an outcome has to be read
 * before the next request starts.
 */
#include "filespaces/webdav/DavClient.h"

#include "filespaces/webdav/DavDates.h"
#include "filespaces/webdav/DavUrlCoding.h"
#include "foundation/UrlPaths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// Indexed by the numeric value of TDAVcmd in VerbName, so the order has to match the enum's; a new
// command needs its text at the same position.
const char* const Verbs[] = {"PROPFIND", "PROPPATCH", "OPTIONS", "MKCOL", "GET", "POST", "DELETE", "PUT", "COPY", "MOVE"};

QByteArray PropfindQuery() {
  return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
                           "<D:propfind xmlns:D=\"DAV:\">\r\n"
                           "<D:allprop/>\r\n"
                           "</D:propfind>");
}

// 2024-03-01T09:05:00Z for a TDateTime.
QString IsoUtcText(TDateTime Utc) {
  // Rounded, not truncated: most clock times have no exact binary fraction of a day.
  // 45352.378472222 is 09:05 on 2024-03-01, and cutting its product could give 09:04:59.
  const qint64 ms = qint64(std::llround(Utc * 86400000.0));
  return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC).addMSecs(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

// The four texts go in with a single arg call, which replaces the markers in one pass, so a
// percent sign inside a value is not taken for another marker.
QByteArray TimePatchBody(const QString& Modified, const QString& Created, const QString& Stamp) {
  const QString body = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
                                      "<D:propertyupdate xmlns:D=\"DAV:\" xmlns:srtns=\"%1\">\r\n"
                                      "<D:set>\r\n"
                                      "<D:prop>\r\n"
                                      "<D:srt_modifiedtime>%2</D:srt_modifiedtime>\r\n"
                                      "<D:srt_creationtime>%3</D:srt_creationtime>\r\n"
                                      "<D:srt_proptimestamp>%4</D:srt_proptimestamp>\r\n"
                                      "</D:prop>\r\n"
                                      "</D:set>\r\n"
                                      "</D:propertyupdate>")
                           .arg(QLatin1String(TimePatchNamespace), Modified, Created, Stamp);
  return body.toUtf8();
}

// Whether Reply ends with the end tag of a multistatus element (any prefix, white space after it).
bool EndsItsMultistatus(const QByteArray& Reply) {
  // For "</D:multistatus >" the cut drops "</" and ">", trimming drops the blank, and the part
  // after the colon is compared. Without a prefix lastIndexOf gives -1, so mid(0) keeps the whole
  // name.
  const QByteArray tail = Reply.trimmed();
  const qsizetype open = tail.lastIndexOf("</");
  if (open < 0 || !tail.endsWith('>')) return false;
  QByteArray name = tail.mid(open + 2, tail.size() - open - 3).trimmed().toLower();
  name = name.mid(name.lastIndexOf(':') + 1);
  return name == "multistatus";
}

// Folder + "/" + Name, without doubling a "/" the folder ends in.
QString JoinPath(const QString& Folder, const QString& Name) {
  return Folder.endsWith(u'/') ? Folder + Name : Folder + u'/' + Name;
}

}  // namespace

QString TIEDWebDav::VerbName(TDAVcmd Command) const { return QLatin1String(Verbs[Command]); }

// True means that FResponse holds a listing; the resources do not exist until ParseWbdavResponse
// has run.
bool TIEDWebDav::LoadResourceList() {
  TCustomResourceManager::LoadResourceList();
  FCmd = davPROPFIND;
  const QString path = FHrefResMan->DocumentPathUniq();
  StartRequest(davPROPFIND, path);
  FCHeader.append(QStringLiteral("Depth: ") + Depth);
  SetBody(PropfindQuery());
  SendDavRequest(davPROPFIND, path, &FContent, &FResponse);
  return CheckAccepted({207});
}

void TIEDWebDav::ParseWbdavResponse() {
  // The transfer wrote into this buffer, so it is rewound before the reader starts.
  FResponse.seek(0);
  FXML.Root()->Nodes().Clear();
  FXML.LoadFromStream(&FResponse);
  TIEDXMLNode* multistatus = FXML.Root()->Search(QStringLiteral("MULTISTATUS"), 10, schPartial);
  if (!multistatus) return;
  // A reply cut short would list fewer resources than the folder holds.
  if (!EndsItsMultistatus(FResponse.data())) {
    // The partial tree is dropped before the throw, and no resource has been made from it yet, so
    // a short listing cannot pass for a complete one.
    FXML.Root()->Nodes().Clear();
    throw EDavClientError(QStringLiteral("The server's listing ends before its end"));
  }
  if (!multistatus->HasChild()) return;
  for (int i = 0; i < multistatus->Nodes().Count(); ++i) {
    TIEDXMLNode* child = multistatus->Nodes().NodeItems(i);
    // A multistatus may have children other than responses, such as a description; those do not
    // become resources.
    if (!child->IsSame(QStringLiteral("RESPONSE"), 0)) continue;
    TResource* resource = NewResource(QString());
    resource->ParseXMLnode(child);
    resource->CheckWebDavData(FHrefResMan->Host(), FHrefResMan->Path());
  }
  // The resources hold what they need: the tree of a large reply goes at once.
  FXML.Root()->Nodes().Clear();
}

bool TIEDWebDav::DownloadByName(const QString& RemoteName, const QString& LocalName, bool) {
  THREF& href = *FHrefResMan;
  QString saved;
  // Points the URL object at the requested file for the length of the request. "/a/b/c.txt" is
  // split after its last slash into path "/a/b/" and document "c.txt"; a name without a slash
  // replaces just the document.
  if (href.DocumentPath() != RemoteName) {
    saved = href.Document();
    const qsizetype slash = RemoteName.lastIndexOf(u'/');
    if (slash < 0) {
      href.SetDocument(RemoteName);
    } else {
      href.SetPath(RemoteName.left(slash + 1));
      href.SetDocument(RemoteName.mid(slash + 1));
    }
  }
  FCmd = davGET;
  const QString path = URLEncode(RemoteName);
  StartRequest(davGET, path);
  // Removing the old file first gives a new one instead of truncating, so other hard links to the
  // old content keep it.
  QFile::remove(LocalName);
  QFile file(LocalName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    href.SetDocument(saved);
    throw EDavClientError(QStringLiteral("Cannot create ") + LocalName + QStringLiteral(": ") + file.errorString());
  }
  try {
    SendDavRequest(davGET, path, &FContent, &file);
  } catch (...) {
    // The file is closed but not deleted, here and for a status that is not accepted, so its
    // presence does not prove a completed download.
    file.close();
    href.SetDocument(saved);
    throw;
  }
  // Flushed explicitly because close() returns nothing: a full disk that shows up with the last
  // buffered bytes would otherwise go unnoticed.
  const bool written = file.flush();
  file.close();
  href.SetDocument(saved);
  if (!written) throw EDavClientError(QStringLiteral("Cannot write ") + LocalName);
  return CheckAccepted({200});
}

bool TIEDWebDav::Download(const QString& LocalName, bool CheckOut) {
  TResource* selected = SelectedResource();
  return selected && DownloadByName(selected->ResourceName(), LocalName, CheckOut);
}

// The local file is opened before anything is sent, so an unreadable one raises an error without
// touching the server.
bool TIEDWebDav::UploadAs(const QString& LocalName, const QString& RemoteFileName) {
  FCmd = davPUT;
  const QString name = RemoteFileName.isEmpty() ? ExtractUrlFileName(LocalName) : RemoteFileName;
  const QString path = URLEncode(JoinPath(FHrefResMan->Path(), name));
  StartRequest(davPUT, path);
  QFile file(LocalName);
  if (!file.open(QIODevice::ReadOnly))
    throw EDavClientError(QStringLiteral("Cannot read ") + LocalName + QStringLiteral(": ") + file.errorString());
  SendDavRequest(davPUT, path, &file, &FResponse);
  // Kept before the time patch, whose own requests bring new statuses. The result is that of the
  // PUT, whatever the patch returns.
  const bool accepted = CheckAccepted({200, 201, 204});
  PatchDateAndTime(LocalName, path);
  return accepted;
}

// Reads back what the server recorded for the uploaded file, then stores the local file's write
// time beside it. Returns false without sending the PROPPATCH when the listing gave no resource.
bool TIEDWebDav::PatchDateAndTime(const QString& LocalName, const QString& sRemoteName) {
  FHrefResMan->SetPath(sRemoteName);
  const QString savedDocument = FHrefResMan->Document();
  FHrefResMan->SetDocument(QString());
  if (LoadResourceList()) ParseWbdavResponse();
  FHrefResMan->SetDocument(savedDocument);
  FCmd = davPropPatch;
  StartRequest(davPropPatch, sRemoteName);
  TResource* resource = Resources(0);
  if (!resource) return false;
  // The resource's dates are local times, and adding the bias makes them UTC again: with -120
  // minutes, 11:05 becomes 09:05Z. The local file's time is converted by Qt instead, and is sent
  // as an empty text when it cannot be read.
  const double bias = LocalBiasMinutes() / 1440.0;
  const QDateTime localWrite = QFileInfo(LocalName).lastModified().toUTC();
  const QString modified = localWrite.isValid() ? localWrite.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")) : QString();
  SetBody(TimePatchBody(modified, IsoUtcText(resource->rspCreationDate + bias),
                        IsoUtcText(resource->rspLastModified + bias)));
  FCHeader.append(QStringLiteral("Depth: ") + Depth);
  SendDavRequest(davPropPatch, sRemoteName, &FContent, &FResponse);
  return CheckAccepted({207});
}

bool TIEDWebDav::MkDir(const QString& NewName) {
  FCmd = davMKCOL;
  const QString path = JoinPath(FHrefResMan->Path(), NewName) + u'/';
  StartRequest(davMKCOL, path);
  SendDavRequest(davMKCOL, URLEncode(path), &FContent, &FResponse);
  return CheckAccepted({201});
}

bool TIEDWebDav::MoveOrCopy(TDAVcmd Cmd, const QString& FromPath, const QString& NewName, bool Overwrite,
                            const std::set<int>& Accepted, bool SayOverwrite) {
  FCmd = Cmd;
  // Assigned on each call, so the true that MoveByName passes does not carry over into a later
  // Move or Copy.
  FSayOverwrite = SayOverwrite;
  StartRequest(Cmd, FromPath);
  FCHeader.append(QStringLiteral("Destination: ") + URLEncode(NewName));
  FCHeader.append(QStringLiteral("Overwrite: ") + (Overwrite ? u'T' : u'F'));
  SendDavRequest(Cmd, URLEncode(FromPath), &FContent, &FResponse);
  return CheckAccepted(Accepted);
}

bool TIEDWebDav::Move(const QString& NewName, bool Overwrite) {
  TResource* selected = SelectedResource();
  return selected && MoveOrCopy(davMOVE, selected->ResourceName(), NewName, Overwrite, {201, 207});
}

bool TIEDWebDav::Copy(const QString& NewName, bool Overwrite) {
  TResource* selected = SelectedResource();
  return selected && MoveOrCopy(davCOPY, selected->ResourceName(), NewName, Overwrite, {201, 207});
}

bool TIEDWebDav::MoveByName(const QString& FromPath, const QString& NewName, bool Overwrite) {
  return MoveOrCopy(davMOVE, FromPath, NewName, Overwrite, {201, 204}, true);
}

bool TIEDWebDav::Delete() {
  TResource* selected = SelectedResource();
  if (!selected) return false;
  FCmd = davDELETE;
  StartRequest(davDELETE, selected->ResourceName());
  SendDavRequest(davDELETE, URLEncode(selected->ResourceName()), &FContent, &FResponse);
  return CheckAccepted({200});
}

bool TIEDWebDav::DeleteByName(const QString& RemoteName) {
  FCmd = davDELETE;
  const QString path = URLEncode(RemoteName);
  StartRequest(davDELETE, path);
  SendDavRequest(davDELETE, path, &FContent, &FResponse);
  return CheckAccepted({200, 204});
}

bool TIEDWebDav::IsSupported() {
  FCmd = davOPTIONS;
  StartRequest(davOPTIONS, QStringLiteral("*"));
  SendDavRequest(davOPTIONS, QString(), &FContent, &FResponse);
  // CheckAccepted comes first, so headers of a refused reply are not searched. The joined search
  // finds the verb in whichever header line lists it, in capitals.
  return CheckAccepted({200}) && FRHeader.join(u'\n').contains(QLatin1String("PROPFIND"));
}
