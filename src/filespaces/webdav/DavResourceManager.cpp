/*
 * Keeps the server location and the listed resources, and for a remote manager the state of one
 * request at a time. A changed location part reaches the virtual NotifyURIChange through THREF's
 * OnChange and from there OnChangeURI. A request begins with StartRequest, which empties headers
 * and bodies, and CheckAccepted judges the response code afterwards.
 */
#include "filespaces/webdav/DavResourceManager.h"

#include "filespaces/webdav/DavDigest.h"

QString TAuthenticate::Response() {
  // This overwrites the mode itself, so setting User later does not bring it back; AuthMode must
  // be assigned again.
  if (User.isEmpty()) AuthMode = auNone;
  switch (AuthMode) {
    case auBasic:
      return BasicAuthorizationHeader(User, Pwd);
    case auDigest:
      return DigestAuthorizationHeader(Alg, Method, HEntity, User, Pwd, Realm, Nonce, DigestUri, Qop, NonceCount, CNonce,
                                       Opaque);
    case auNone:
      break;
  }
  return {};
}

TCustomResourceManager::TCustomResourceManager() : FHrefResMan(std::make_unique<THREF>(QStringLiteral("/"))) {
  // Set after the THREF has parsed "/", so building it notifies nobody. Capturing this is sound
  // because the manager cannot be copied and owns the THREF.
  FHrefResMan->OnChange = [this](THREF*) { NotifyURIChange(); };
}

TCustomResourceManager::~TCustomResourceManager() = default;

TResource* TCustomResourceManager::Resources(int Index) const {
  return Index >= 0 && Index < ResourcesCount() ? FResources[std::size_t(Index)].get() : nullptr;
}

void TCustomResourceManager::SetSelectedIndex(int Value) {
  if (Value == FSelectedIndex) return;
  if (FSelectedIndex >= 0 && FSelectedIndex < ResourcesCount()) FSelectedIndex = Value;
}

bool TCustomResourceManager::LoadResourceList() {
  ClearResources();
  return true;
}

void TCustomResourceManager::ClearResources() {
  FResources.clear();
  FSelectedIndex = 0;
}

void TCustomResourceManager::NotifyURIChange() {
  if (OnChangeURI) OnChangeURI();
}

TResource* TCustomResourceManager::NewResource(const QString& Href) {
  auto resource = std::make_unique<TResource>();
  resource->rspHREF = Href;
  resource->Index = ResourcesCount();
  // The list holds pointers, so a TResource keeps its address while the list grows; it is freed by
  // ClearResources.
  FResources.push_back(std::move(resource));
  return FResources.back().get();
}

void TCustomResourceManager::ReportError(int Code, const QString& Text) {
  // Only the low 16 bits are passed on: -1 arrives as 65535.
  if (OnError) OnError(Code & 0xFFFF, Text);
}

TRemoteResourceManager::TRemoteResourceManager() {
  FHrefResMan->SetPort(QStringLiteral("80"));
  FCHeader.NameValueSeparator = u':';
  FRHeader.NameValueSeparator = u':';
}

void TRemoteResourceManager::NotifyURIChange() {
  THREF& href = *FHrefResMan;
  // Setting the protocol notifies again; the guard stops at the second visit.
  if (href.Protocol().isEmpty()) href.SetProtocol(QStringLiteral("http://"));
  if (href.Port() == u"443") href.SetProtocol(QStringLiteral("https://"));
  TCustomResourceManager::NotifyURIChange();
}

bool TRemoteResourceManager::ConnectEx(const QString&, const QString&, const QString& User, const QString& Pwd) {
  if (!User.isEmpty()) FAuthData.User = User;
  if (!Pwd.isEmpty()) FAuthData.Pwd = Pwd;
  return Connect();
}

bool TRemoteResourceManager::Connect() {
  if (OnConnecting) OnConnecting();
  return true;
}

void TRemoteResourceManager::StartRequest(TDAVcmd Command, const QString& Path) {
  // Header lines and body for the new request must be added after this call, which clears them.
  FCHeader.clear();
  FRHeader.clear();
  SetBody({});
  FResponse.close();
  FResponse.setData(QByteArray());
  FResponse.open(QIODevice::ReadWrite);
  if (OnStatus) OnStatus(esStatusText, QStringLiteral("Cmd: ") + VerbName(Command) + QStringLiteral(" Data: ") + Path);
}

void TRemoteResourceManager::SetBody(const QByteArray& Body) {
  // QBuffer ignores setData while it is open; opening it again also puts the read position at 0.
  FContent.close();
  FContent.setData(Body);
  FContent.open(QIODevice::ReadOnly);
}

bool TRemoteResourceManager::CheckAccepted(const std::set<int>& Codes) {
  // Codes above 255 fail even when listed, so 207 can be accepted but 404 cannot.
  if (FResponseCode >= 0 && FResponseCode <= 255 && Codes.count(FResponseCode)) {
    if (OnStatus) OnStatus(esConnected, FResponseStatusStr);
    return true;
  }
  ReportError(FResponseCode, FRHeader.isEmpty() ? QStringLiteral("Unknown error") : FRHeader.join(u'\n'));
  return false;
}
