<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>vesk::EngineText</name>
    <message>
        <source>Fetching latest versions...</source>
        <translation>最新バージョンを取得しています…</translation>
    </message>
    <message>
        <source>Downloading Pictoriva - %1</source>
        <translation>Pictoriva をダウンロードしています - %1</translation>
    </message>
    <message>
        <source>Installing Pictoriva - %1</source>
        <translation>Pictoriva をインストールしています - %1</translation>
    </message>
    <message>
        <source>Downloading AI Models [%1]</source>
        <translation>AI モデルをダウンロードしています [%1]</translation>
    </message>
    <message>
        <source>Installing AI Models [%1]</source>
        <translation>AI モデルをインストールしています [%1]</translation>
    </message>
    <message>
        <source>Downloading Application Binaries [%1]</source>
        <translation>アプリケーションのバイナリをダウンロードしています [%1]</translation>
    </message>
    <message>
        <source>Installing Application Binaries</source>
        <translation>アプリケーションのバイナリをインストールしています</translation>
    </message>
    <message>
        <source>Writing Application Configuration</source>
        <translation>アプリケーションの設定を書き込んでいます</translation>
    </message>
    <message>
        <source>Setting User Permissions</source>
        <translation>ユーザーのアクセス許可を設定しています</translation>
    </message>
    <message>
        <source>Creating registry entries</source>
        <translation>レジストリ エントリを作成しています</translation>
    </message>
    <message>
        <source>Creating Start Menu shortcut</source>
        <translation>スタート メニューのショートカットを作成しています</translation>
    </message>
    <message>
        <source>Creating Desktop shortcut</source>
        <translation>デスクトップのショートカットを作成しています</translation>
    </message>
    <message>
        <source>Finalizing installation</source>
        <translation>インストールを完了しています</translation>
    </message>
    <message>
        <source>Pictoriva - %1 installed successfully.</source>
        <translation>Pictoriva - %1 のインストールが完了しました。</translation>
    </message>
    <message>
        <source>Error initializing installer.</source>
        <translation>インストーラーの初期化中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error creating application folders.</source>
        <translation>アプリケーション フォルダーの作成中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error downloading the application.</source>
        <translation>アプリケーションのダウンロード中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error Installing the application.</source>
        <translation>アプリケーションのインストール中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error downloading application models.</source>
        <translation>アプリケーションのモデルのダウンロード中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error Installing Application Models.</source>
        <translation>アプリケーションのモデルのインストール中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error downloading application binaries.</source>
        <translation>アプリケーションのバイナリのダウンロード中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error Installing Application Binaries.</source>
        <translation>アプリケーションのバイナリのインストール中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error exporting application configuration to file.</source>
        <translation>アプリケーションの設定をファイルに書き出す際にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Warning: Unable to set user permissions on installation folder.</source>
        <translation>警告: インストール フォルダーにユーザーのアクセス許可を設定できませんでした。</translation>
    </message>
    <message>
        <source>Error creating registry entries.</source>
        <translation>レジストリ エントリの作成中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error creating Start Menu shortcut.</source>
        <translation>スタート メニューのショートカットの作成中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error creating Desktop shortcut.</source>
        <translation>デスクトップのショートカットの作成中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Unable to download the application, please check your internet connection. If the problem persists, please try again later, it may be a temporary issue on our end.</source>
        <translation>アプリケーションをダウンロードできませんでした。インターネット接続を確認してください。問題が解決しない場合は、しばらくしてからもう一度お試しください。当社側の一時的な問題である可能性があります。</translation>
    </message>
    <message>
        <source>Unable to download the models, please check your internet connection. If the problem persists, please try again later, it may be a temporary issue on our end.</source>
        <translation>モデルをダウンロードできませんでした。インターネット接続を確認してください。問題が解決しない場合は、しばらくしてからもう一度お試しください。当社側の一時的な問題である可能性があります。</translation>
    </message>
    <message>
        <source>Unable to download the binaries, please check your internet connection. If the problem persists, please try again later, it may be a temporary issue on our end.</source>
        <translation>バイナリをダウンロードできませんでした。インターネット接続を確認してください。問題が解決しない場合は、しばらくしてからもう一度お試しください。当社側の一時的な問題である可能性があります。</translation>
    </message>
    <message>
        <source>Reading application configuration...</source>
        <translation>アプリケーションの設定を読み込んでいます…</translation>
    </message>
    <message>
        <source>Preparing Update for Pictoriva</source>
        <translation>Pictoriva の更新を準備しています</translation>
    </message>
    <message>
        <source>Downloading Pictoriva - Models [%1]</source>
        <translation>Pictoriva をダウンロードしています - モデル [%1]</translation>
    </message>
    <message>
        <source>Downloading Pictoriva - Binaries [%1]</source>
        <translation>Pictoriva をダウンロードしています - バイナリ [%1]</translation>
    </message>
    <message>
        <source>Updating Pictoriva to %1</source>
        <translation>Pictoriva を %1 に更新しています</translation>
    </message>
    <message>
        <source>Updating Pictoriva Models to %1</source>
        <translation>Pictoriva のモデルを %1 に更新しています</translation>
    </message>
    <message>
        <source>Updating Pictoriva Binaries to %1</source>
        <translation>Pictoriva のバイナリを %1 に更新しています</translation>
    </message>
    <message>
        <source>Setting user permissions</source>
        <translation>ユーザーのアクセス許可を設定しています</translation>
    </message>
    <message>
        <source>Cleaning up temporary files...</source>
        <translation>一時ファイルを削除しています…</translation>
    </message>
    <message>
        <source>Pictoriva Updated Successfully.</source>
        <translation>Pictoriva の更新が完了しました。</translation>
    </message>
    <message>
        <source>Pictoriva is already up-to-date.</source>
        <translation>Pictoriva はすでに最新です。</translation>
    </message>
    <message>
        <source>Pictoriva is already up-to-date!</source>
        <translation>Pictoriva はすでに最新です！</translation>
    </message>
    <message>
        <source>Pictoriva is not installed.</source>
        <translation>Pictoriva はインストールされていません。</translation>
    </message>
    <message>
        <source>Error initializing updater.</source>
        <translation>アップデーターの初期化中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error downloading %1.</source>
        <translation>%1 のダウンロード中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Unable to download %1, please check your internet connection. If the problem persists, please try again later, it may be a temporary issue on our end.</source>
        <translation>%1 をダウンロードできませんでした。インターネット接続を確認してください。問題が解決しない場合は、しばらくしてからもう一度お試しください。当社側の一時的な問題である可能性があります。</translation>
    </message>
    <message>
        <source>Unable to update %1, Updater may not have the necessary permissions.</source>
        <translation>%1 を更新できませんでした。アップデーターに必要なアクセス許可がない可能性があります。</translation>
    </message>
    <message>
        <source>Unable to create shortcuts, Updater may not have the necessary permissions.</source>
        <translation>ショートカットを作成できませんでした。アップデーターに必要なアクセス許可がない可能性があります。</translation>
    </message>
    <message>
        <source>Uninstalling Pictoriva</source>
        <translation>Pictoriva をアンインストールしています</translation>
    </message>
    <message>
        <source>Removing application components</source>
        <translation>アプリケーションのコンポーネントを削除しています</translation>
    </message>
    <message>
        <source>Removing desktop shortcut</source>
        <translation>デスクトップのショートカットを削除しています</translation>
    </message>
    <message>
        <source>Removing Start Menu shortcut</source>
        <translation>スタート メニューのショートカットを削除しています</translation>
    </message>
    <message>
        <source>Removing registry entries</source>
        <translation>レジストリ エントリを削除しています</translation>
    </message>
    <message>
        <source>Pictoriva uninstalled successfully.</source>
        <translation>Pictoriva のアンインストールが完了しました。</translation>
    </message>
    <message>
        <source>Error reading application configuration.</source>
        <translation>アプリケーションの設定の読み込み中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error removing desktop shortcut.</source>
        <translation>デスクトップのショートカットの削除中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error removing Start Menu shortcut.</source>
        <translation>スタート メニューのショートカットの削除中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error removing registry entries</source>
        <translation>レジストリ エントリの削除中にエラーが発生しました</translation>
    </message>
    <message>
        <source>Error uninstalling Pictoriva: %1</source>
        <translation>Pictoriva のアンインストール中にエラーが発生しました: %1</translation>
    </message>
    <message>
        <source>Error uninstalling Pictoriva</source>
        <translation>Pictoriva のアンインストール中にエラーが発生しました</translation>
    </message>
    <message>
        <source>An unexpected error occurred.</source>
        <translation>予期しないエラーが発生しました。</translation>
    </message>
</context>
<context>
    <name>vesk::MainWindow</name>
    <message>
        <source>%1 - Application Manager</source>
        <translation>%1 - アプリケーション マネージャー</translation>
    </message>
    <message>
        <source>Application Manager - %1</source>
        <translation>アプリケーション マネージャー - %1</translation>
    </message>
</context>
<context>
    <name>vesk::SideBar</name>
    <message>
        <source>%1 banner</source>
        <translation>%1 のバナー</translation>
    </message>
</context>
<context>
    <name>vesk::VeskMDTextViewer</name>
    <message>
        <source>Unable to Fetch Data, Please check your internet connection.</source>
        <translation>データを取得できませんでした。インターネット接続を確認してください。</translation>
    </message>
</context>
<context>
    <name>vesk::pages::EndPages</name>
    <message>
        <source>Exit</source>
        <translation>終了</translation>
    </message>
</context>
<context>
    <name>vesk::pages::FlowErrorPage</name>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
    <message>
        <source>Proxy:</source>
        <translation>プロキシ:</translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation>プロキシ</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Try again through the proxy in the field.</source>
        <translation>入力したプロキシ経由で再試行します。</translation>
    </message>
    <message>
        <source>no proxy</source>
        <translation>プロキシなし</translation>
    </message>
    <message>
        <source>your system&apos;s proxy settings</source>
        <translation>システムのプロキシ設定</translation>
    </message>
    <message>
        <source>The proxy to try again through, such as http://proxy.example.com:8080. Empty: %1.</source>
        <translation>再試行に使うプロキシ（例: http://proxy.example.com:8080）。空欄の場合: %1。</translation>
    </message>
</context>
<context>
    <name>vesk::pages::FlowFinishPage</name>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Launch</source>
        <translation>起動</translation>
    </message>
    <message>
        <source>Start %1 and close this window.</source>
        <translation>%1 を起動して、このウィンドウを閉じます。</translation>
    </message>
</context>
<context>
    <name>vesk::pages::HomePage</name>
    <message>
        <source>Install</source>
        <translation>インストール</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>アンインストール</translation>
    </message>
    <message>
        <source>Install %1 on this computer.</source>
        <translation>このコンピューターに %1 をインストールします。</translation>
    </message>
    <message>
        <source>Bring the installed %1 up to date.</source>
        <translation>インストール済みの %1 を最新の状態にします。</translation>
    </message>
    <message>
        <source>Remove %1 from this computer.</source>
        <translation>このコンピューターから %1 を削除します。</translation>
    </message>
    <message>
        <source>Checking the installation...</source>
        <translation>インストールを確認しています...</translation>
    </message>
    <message>
        <source>%1 %2 is whole and up to date.</source>
        <translation>%1 %2 は完全で最新です。</translation>
    </message>
    <message>
        <source>An update to %1 is offered.</source>
        <translation>%1 への更新が提供されています。</translation>
    </message>
    <message>
        <source>new components</source>
        <translation>新しいコンポーネント</translation>
    </message>
    <message>
        <source>The server cannot be reached: the installation was not checked for updates.</source>
        <translation>サーバーに接続できません。更新は確認されていません。</translation>
    </message>
    <message>
        <source>%1 is not installed.</source>
        <translation>%1 はインストールされていません。</translation>
    </message>
    <message>
        <source>The installation could not be checked.</source>
        <translation>インストールを確認できませんでした。</translation>
    </message>
    <message numerus="yes">
        <source>%n installed file(s) damaged or missing.</source>
        <translation>
            <numerusform>%n 個のインストール済みファイルが破損しているか見つかりません。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vesk::pages::install::ErrorPage</name>
    <message>
        <source>Installation Failed</source>
        <translation>インストールに失敗しました</translation>
    </message>
</context>
<context>
    <name>vesk::pages::install::FinishPage</name>
    <message>
        <source>%1 Installed Successfully!</source>
        <translation>%1 のインストールが完了しました！</translation>
    </message>
</context>
<context>
    <name>vesk::pages::install::InstallPage</name>
    <message>
        <source>Installation Path:</source>
        <translation>インストール先:</translation>
    </message>
    <message>
        <source>Current:</source>
        <translation>現在の処理:</translation>
    </message>
    <message>
        <source>Current step</source>
        <translation>現在の手順</translation>
    </message>
    <message>
        <source>Total:</source>
        <translation>全体:</translation>
    </message>
    <message>
        <source>Whole installation</source>
        <translation>インストール全体</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>インストール</translation>
    </message>
    <message>
        <source>Install %1 into the installation path.</source>
        <translation>インストール先に %1 をインストールします。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>参照</translation>
    </message>
    <message>
        <source>Choose the installation path.</source>
        <translation>インストール先を選択します。</translation>
    </message>
    <message>
        <source>Working</source>
        <translation>処理中</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>フォルダーの選択</translation>
    </message>
</context>
<context>
    <name>vesk::pages::install::LicensePage</name>
    <message>
        <source>Fetching License Agreement...</source>
        <translation>使用許諾契約書を取得しています…</translation>
    </message>
    <message>
        <source>License Agreement</source>
        <translation>使用許諾契約書</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>同意する</translation>
    </message>
    <message>
        <source>Accept the license agreement and go on.</source>
        <translation>使用許諾契約書に同意して続行します。</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>同意しない</translation>
    </message>
    <message>
        <source>Decline the license agreement and close.</source>
        <translation>使用許諾契約書に同意せずに終了します。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>vesk::pages::uninstall::UninstallPage</name>
    <message>
        <source>The universe will bring us back together</source>
        <translation>宇宙がまた私たちを巡り合わせてくれるでしょう</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>状態:</translation>
    </message>
    <message>
        <source>Ready to uninstall %1.</source>
        <translation>%1 をアンインストールする準備ができました。</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>アンインストール</translation>
    </message>
    <message>
        <source>Remove %1 from this computer.</source>
        <translation>このコンピューターから %1 を削除します。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>完了</translation>
    </message>
</context>
<context>
    <name>vesk::pages::update::ErrorPage</name>
    <message>
        <source>Update Failed</source>
        <translation>更新に失敗しました</translation>
    </message>
</context>
<context>
    <name>vesk::pages::update::FinishPage</name>
    <message>
        <source>%1 Updated Successfully!</source>
        <translation>%1 の更新が完了しました！</translation>
    </message>
</context>
<context>
    <name>vesk::pages::update::UpdatePage</name>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>状態:</translation>
    </message>
    <message>
        <source>Working</source>
        <translation>処理中</translation>
    </message>
    <message>
        <source>Updating Application, do not close this window until the update is complete.</source>
        <translation>アプリケーションを更新しています。更新が完了するまで、このウィンドウを閉じないでください。</translation>
    </message>
    <message>
        <source>Update progress</source>
        <translation>更新の進行状況</translation>
    </message>
</context>
</TS>
