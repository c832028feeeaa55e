#pragma once

#include <QString>

namespace tokala::update {

// What went wrong in a check or an install. `msg` is shown to the user as it stands (after
// "升级失败：" for an install step); `detail` only goes to the log.
struct UpdateError final {
    QString msg;
    QString detail;

    // The line the log gets after "[update] 失败: ".
    [[nodiscard]] QString dump() const
    {
        return detail.isEmpty() ? msg : msg + QStringLiteral(" (") + detail + u')';
    }
};

// The installer's own failures.
namespace UpdateTexts {
inline const QString notHttps = QStringLiteral("升级包地址不是 https，已拒绝");
inline const QString digestMismatch = QStringLiteral("升级包校验不通过，已丢弃");
inline const QString failedPrefix = QStringLiteral("升级失败：");
inline const QString unpackFailed = QStringLiteral("解压失败");
inline const QString noBundle = QStringLiteral("包里没有 .app");
inline const QString signatureUnreadable = QStringLiteral("读不出新包的签名");
inline const QString signatureInvalid = QStringLiteral("新包签名无效");
inline const QString identityMissing = QStringLiteral("拿不到签名信息");
inline const QString otherDeveloper = QStringLiteral("新包不是同一个开发者签的，已拒绝");
// Our own addition: the proofs live in a module of the installed folder (lib/tokala_proof.so).
inline const QString proofModuleMissing = QStringLiteral("缺少升级校验组件");
inline const QString tooLarge = QStringLiteral("下载的包比清单写明的大，已停止下载");
inline const QString checkFailed = QStringLiteral("检查更新失败，请稍后再试");
inline const QString usePackageManager = QStringLiteral("请用系统的软件包管理器更新");

// "下载失败（<status>）"
[[nodiscard]] inline QString downloadFailed(int status)
{
    return QStringLiteral("下载失败（%1）").arg(status);
}
} // namespace UpdateTexts

} // namespace tokala::update
