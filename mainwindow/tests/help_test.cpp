// The help pages as shipped, and the help the main window opens.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <map>
#include <set>
#include <string>

#include "platform/ui/Help.h"

namespace {

const QString HelpDir = QStringLiteral(BRIXEL_SOURCE_DIR "/help");
const std::string HelpFile = BRIXEL_SOURCE_DIR "/help/BrixelHelp.html";

QString Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList Pages() {
  QStringList pages{HelpDir + "/BrixelHelp.html"};
  for (const QString& name : QDir(HelpDir + "/BrixelHelp").entryList({"*.html"}, QDir::Files, QDir::Name))
    pages << HelpDir + "/BrixelHelp/" + name;
  return pages;
}

QSet<QString> Anchors(const QString& text) {
  static const QRegularExpression name(R"re(<a\s+name="([^"]+)")re");
  QSet<QString> anchors;
  for (const auto& m : name.globalMatch(text)) anchors << m.captured(1);
  return anchors;
}

}  // namespace

TEST(HelpPages, EveryLinkReachesAPageAndAnAnchorAndEveryPageIsReachable) {
  const QStringList pages = Pages();
  ASSERT_GT(pages.size(), 5);
  static const QRegularExpression href(R"re(href="([^"]+)")re");
  std::map<QString, int> contexts;  // anchor -> pages holding it
  QSet<QString> reached{QDir::cleanPath(pages.front())};
  for (const QString& page : pages) {
    SCOPED_TRACE(page.toStdString());
    const QString text = Read(page);
    EXPECT_TRUE(text.contains("<title>")) << "no title";
    for (const QString& a : Anchors(text))
      if (a.startsWith("context-")) ++contexts[a];
    for (const auto& m : href.globalMatch(text)) {
      const QUrl link = QUrl::fromLocalFile(page).resolved(QUrl(m.captured(1)));
      ASSERT_TRUE(link.isLocalFile()) << m.captured(1).toStdString();
      const QString target = QDir::cleanPath(link.toLocalFile());
      ASSERT_TRUE(QFile::exists(target)) << m.captured(1).toStdString();
      EXPECT_TRUE(target.startsWith(HelpDir)) << m.captured(1).toStdString();
      reached << target;
      if (link.hasFragment()) {
        EXPECT_TRUE(Anchors(Read(target)).contains(link.fragment())) << m.captured(1).toStdString();
      }
    }
  }
  for (const QString& page : pages) EXPECT_TRUE(reached.contains(QDir::cleanPath(page))) << page.toStdString();
  for (const auto& [anchor, count] : contexts) EXPECT_EQ(count, 1) << anchor.toStdString();
  EXPECT_TRUE(contexts.count("context-3"));
}

TEST(HelpPages, IndexEntriesAreNamedByTheirKeyword) {
  const QString text = Read(HelpDir + "/BrixelHelp/keywords.html");
  static const QRegularExpression entry(R"re(<a name="([^"]+)"></a><a href="[^"]+">([^<]+)</a>)re");
  int entries = 0;
  for (const auto& m : entry.globalMatch(text)) {
    ++entries;
    EXPECT_EQ(m.captured(1).toStdString(), plat::KeywordAnchor(m.captured(2).toStdString()));
  }
  EXPECT_EQ(entries, Anchors(text).size());
  EXPECT_GT(entries, 50);
  EXPECT_EQ(plat::HelpTarget(HelpFile, "index:Magic wand").fragment(), "kw-magic-wand");
}
