#pragma once
// Multistatus replies for the WebDAV tests and the script rules of the scripted server.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// One RESPONSE element: a collection, or a file with a length and a date (either may be empty).
inline QString DavResponse(const QString& Href, bool Collection, const QString& Length = QString(),
                           const QString& Modified = QString(), const QString& Status = QStringLiteral("HTTP/1.1 200 OK")) {
  QString prop = Collection ? QStringLiteral("<D:resourcetype><D:collection/></D:resourcetype>")
                            : QStringLiteral("<D:resourcetype/>");
  if (!Length.isEmpty()) prop += QStringLiteral("<D:getcontentlength>%1</D:getcontentlength>").arg(Length);
  if (!Modified.isEmpty()) prop += QStringLiteral("<D:getlastmodified>%1</D:getlastmodified>").arg(Modified);
  return QStringLiteral("<D:response><D:href>%1</D:href><D:propstat><D:prop>%2</D:prop><D:status>%3</D:status>"
                        "</D:propstat></D:response>")
      .arg(Href, prop, Status);
}

inline QString Multistatus(const QStringList& Responses) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">") +
         Responses.join(QString()) + QStringLiteral("</D:multistatus>");
}

// The usual listing of /dir/: the folder, a.txt (12 bytes, 2 January 2020 03:04:05 UTC), sub/.
inline QString DirListing() {
  return Multistatus({DavResponse(QStringLiteral("/dir/"), true),
                      DavResponse(QStringLiteral("/dir/a.txt"), false, QStringLiteral("12"),
                                  QStringLiteral("Thu, 02 Jan 2020 03:04:05 GMT")),
                      DavResponse(QStringLiteral("/dir/sub/"), true)});
}

inline QJsonObject Rule(const QString& Method, const QString& Path, int Status, const QString& Reason,
                        const QString& Body = QString(), const QString& Action = QString()) {
  QJsonObject rule{{"method", Method}, {"path", Path}, {"status", Status}, {"reason", Reason}, {"body", Body}};
  if (!Action.isEmpty()) rule["action"] = Action;
  return rule;
}

// A script with Basic authentication for u/p.
inline QByteArray ServerScript(const QJsonArray& Rules, bool Tls13Only = false) {
  return QJsonDocument(QJsonObject{{"user", "u"}, {"password", "p"}, {"tls13_only", Tls13Only}, {"rules", Rules}})
      .toJson();
}
