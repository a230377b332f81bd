#pragma once

// What the file views keep with each item: its drive path and whether it is
// a folder, as item data; its icon from the host entry.

#include <string>

#include <QFileIconProvider>
#include <QIcon>
#include <QVariant>

#include "filebrowser/drive_folders.h"
#include "widgets/latin1.h"

namespace tavik::files {

inline constexpr int kPathRole = Qt::UserRole;
inline constexpr int kFolderRole = Qt::UserRole + 1;

inline QVariant PathData(const std::string& path) { return ui::FromLatin1(path); }
inline std::string PathOf(const QVariant& data) { return ui::ToLatin1(data.toString()); }

inline QIcon ItemIcon(const QFileIconProvider& icons, const std::string& drivePath, bool folder) {
  std::optional<std::string> host = HostPath(drivePath);
  if (!host) return icons.icon(folder ? QFileIconProvider::Folder : QFileIconProvider::File);
  return icons.icon(QFileInfo(QString::fromLocal8Bit(host->c_str())));
}

}  // namespace tavik::files
