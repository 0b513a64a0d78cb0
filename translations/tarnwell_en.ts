<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>UiText</name>
    <message>
        <source>録音デバイスをオープンできないためプログラムの実行ができません</source>
        <translation>Cannot open the input device; the program cannot run.</translation>
    </message>
    <message>
        <source>バッファを確保できないためプログラムの実行ができません</source>
        <translation>Cannot allocate the audio buffers; the program cannot run.</translation>
    </message>
    <message>
        <source>録音ファイル %1 を読み込めないためプログラムの実行ができません</source>
        <translation>Cannot read the recording %1; the program cannot run.</translation>
    </message>
    <message>
        <source>画像を消去します。よろしいですか？</source>
        <translation>Clear the picture?</translation>
    </message>
    <message>
        <source>自動開始・終了機能を有効にするためには
画像を消去しなければなりません。
画像を消去しますか？</source>
        <translation>To enable automatic start and stop,
the picture must be cleared.
Clear the picture?</translation>
    </message>
    <message>
        <source>縦表示</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>設定ファイルを保存できませんでした。</source>
        <translation>Could not save the settings file.</translation>
    </message>
    <message>
        <source>Orv Fax データファイル (*.orv)|*.orv|ビットマップファイル (*.bmp)|*.bmp|JPEGファイル (*.jpg)|*.jpg</source>
        <translation>Orv Fax data file (*.orv)|*.orv|Bitmap file (*.bmp)|*.bmp|JPEG file (*.jpg)|*.jpg</translation>
    </message>
    <message>
        <source>Orv Fax データファイル (*.orv)|*.orv</source>
        <translation>Orv Fax data file (*.orv)|*.orv</translation>
    </message>
    <message>
        <source>ビットマップファイル (*.bmp)|*.bmp|JPEGファイル(*.jpg)|*.jpg</source>
        <translation>Bitmap file (*.bmp)|*.bmp|JPEG file (*.jpg)|*.jpg</translation>
    </message>
    <message>
        <source>ファイルが選択されていません</source>
        <translation>No file selected.</translation>
    </message>
    <message>
        <source>ファイルがすでに存在します。上書きしますか？</source>
        <translation>The file already exists. Overwrite it?</translation>
    </message>
    <message>
        <source>このファイル名は使えません。「/」を含む名前や「.」「..」は指定できません。フォルダは左の一覧から選んでください</source>
        <translation>This file name cannot be used: no &quot;/&quot; in a name, and not &quot;.&quot; or &quot;..&quot;. Choose folders in the list on the left.</translation>
    </message>
    <message>
        <source>画像にできる受信データがありません</source>
        <translation>There is no received data to make a picture from.</translation>
    </message>
    <message>
        <source>画像ファイルを保存できませんでした。</source>
        <translation>Could not save the picture file.</translation>
    </message>
    <message>
        <source>印刷用データを処理中...</source>
        <translation>Preparing the printout...</translation>
    </message>
    <message>
        <source>画像をプリンタへ出力中...</source>
        <translation>Sending the picture to the printer...</translation>
    </message>
    <message>
        <source>印刷できませんでした</source>
        <translation>Could not print.</translation>
    </message>
    <message>
        <source>プリンタがインストールされていません。</source>
        <translation>No printer is installed.</translation>
    </message>
    <message>
        <source>保存ができません</source>
        <translation>Cannot save.</translation>
    </message>
    <message>
        <source>読込ができません</source>
        <translation>Cannot load.</translation>
    </message>
    <message>
        <source>Orv Fax専用保存データではありません</source>
        <translation>This is not an Orv Fax data file.</translation>
    </message>
    <message>
        <source>横表示</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <source>データ初期化中...</source>
        <translation>Clearing the data...</translation>
    </message>
    <message>
        <source>画面初期化中...</source>
        <translation>Clearing the display...</translation>
    </message>
    <message>
        <source>スペクトル動作停止中</source>
        <translation>Spectrum stopped</translation>
    </message>
    <message>
        <source>受信データ保存中...</source>
        <translation>Saving the received data...</translation>
    </message>
    <message>
        <source>保存データ処理中...</source>
        <translation>Preparing the picture...</translation>
    </message>
    <message>
        <source>保存中...</source>
        <translation>Saving...</translation>
    </message>
    <message>
        <source>ファイル保存</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>ファイル読込</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>受信データ読込中...</source>
        <translation>Loading the data...</translation>
    </message>
    <message>
        <source>画像縮小処理中...</source>
        <translation>Zooming out...</translation>
    </message>
    <message>
        <source>画像移動処理中...</source>
        <translation>Panning...</translation>
    </message>
    <message>
        <source>画像拡大処理中...</source>
        <translation>Zooming in...</translation>
    </message>
    <message>
        <source>処理中...</source>
        <translation>Working...</translation>
    </message>
    <message>
        <source>色処理中...</source>
        <translation>Applying the palette...</translation>
    </message>
    <message>
        <source>XY反転処理中...</source>
        <translation>Flipping X and Y...</translation>
    </message>
    <message>
        <source>スケジュールファイルを読めません: %1</source>
        <translation>The schedule file cannot be read: %1</translation>
    </message>
    <message>
        <source>%1 局、1 日 %2 回の送信</source>
        <translation>%1 stations, %2 transmissions a day</translation>
    </message>
    <message>
        <source>（%1 か所を読み飛ばしました。最初は %2 行目）</source>
        <translation> (%1 parts skipped, the first on line %2)</translation>
    </message>
    <message>
        <source>受信機のホスト名かポート番号（1～65535）が正しくありません</source>
        <translation>The receiver&apos;s host or port (1 to 65535) is not right</translation>
    </message>
    <message>
        <source>従う局にチェックを入れてください</source>
        <translation>Tick a station to follow first</translation>
    </message>
    <message>
        <source>送信中</source>
        <translation>on the air</translation>
    </message>
    <message>
        <source>予定された送信はありません</source>
        <translation>No transmission ahead</translation>
    </message>
    <message>
        <source>次の送信 %1（あと %2）</source>
        <translation>Next: %1 (in %2)</translation>
    </message>
    <message>
        <source>まもなく送信 %1（あと %2）</source>
        <translation>Armed for %1 (in %2)</translation>
    </message>
    <message>
        <source>受信枠 %1</source>
        <translation>Receiving %1</translation>
    </message>
    <message>
        <source>受信機を制御できません</source>
        <translation>Receiver control failed</translation>
    </message>
    <message>
        <source>受信機: %1 kHz %2（%3）</source>
        <translation>Receiver: %1 kHz %2 (%3)</translation>
    </message>
    <message>
        <source>標準の入力デバイス</source>
        <translation>Default input device</translation>
    </message>
    <message>
        <source>%1（未接続）</source>
        <translation>%1 (not connected)</translation>
    </message>
    <message>
        <source>UDP 受信 ポート %1</source>
        <translation>UDP audio, port %1</translation>
    </message>
    <message>
        <source>受信中のため実行できませんでした</source>
        <translation>Not done: a picture is being received.</translation>
    </message>
</context>
<context>
    <name>tarnwell::ScheduleWindow</name>
    <message>
        <source>スケジュール</source>
        <translation>Schedule</translation>
    </message>
    <message>
        <source>スケジュールファイル</source>
        <translation>Schedule file</translation>
    </message>
    <message>
        <source>参照...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>読込</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>局</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>周波数</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>次の送信</source>
        <translation>Next transmissions</translation>
    </message>
    <message>
        <source>時刻 (UTC)</source>
        <translation>Time (UTC)</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>周波数 (kHz)</source>
        <translation>Frequency (kHz)</translation>
    </message>
    <message>
        <source>開始まで</source>
        <translation>Starts in</translation>
    </message>
    <message>
        <source>受信機の制御 (rigctl)</source>
        <translation>Receiver control (rigctl)</translation>
    </message>
    <message>
        <source>ホスト</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>空欄なら制御しない</source>
        <translation>empty: no receiver control</translation>
    </message>
    <message>
        <source>ポート</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>スケジュールに従う</source>
        <translation>Follow the schedule</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>スケジュール (*.xml)</source>
        <translation>Schedules (*.xml)</translation>
    </message>
    <message>
        <source>各送信の最初の周波数</source>
        <translation>First of each transmission</translation>
    </message>
</context>
<context>
    <name>tarnwell::TForm1</name>
    <message>
        <source>音声欠落 %1 秒</source>
        <translation>Audio lost: %1 s</translation>
    </message>
    <message>
        <source>録音デバイス停止中・再接続待ち</source>
        <translation>Input device stopped, waiting to reconnect</translation>
    </message>
    <message>
        <source>受信操作</source>
        <translation>Receive</translation>
    </message>
    <message>
        <source>掃&#x3000;&#x3000; 引</source>
        <translation>Sweep</translation>
    </message>
    <message>
        <source>自動制御</source>
        <translation>Auto APT</translation>
    </message>
    <message>
        <source>自動保存</source>
        <translation>Auto save</translation>
    </message>
    <message>
        <source>同&#x3000;&#x3000;&#x3000;期</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>パラメータ</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>回転速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>同期信号長</source>
        <translation>Sync length</translation>
    </message>
    <message>
        <source>詳細設定</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>同期検出</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>同期補足</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>制御信号</source>
        <translation>APT</translation>
    </message>
    <message>
        <source>データ読込</source>
        <translation>Load data</translation>
    </message>
    <message>
        <source>データ保存</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>画像保存</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>印刷</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>画面消去</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>XY反転</source>
        <translation>XY flip</translation>
    </message>
    <message>
        <source>色処理</source>
        <translation>Palette</translation>
    </message>
    <message>
        <source>終&#x3000;&#x3000;&#x3000;&#x3000;了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>クロック偏差 %1 ppm</source>
        <translation>Clock offset %1 ppm</translation>
    </message>
    <message>
        <source>スケジュール</source>
        <translation>Schedule</translation>
    </message>
    <message>
        <source>入力ソース %1 が見つかりません・標準の入力デバイスで受信中</source>
        <translation>Input source %1 not found, receiving from the default input</translation>
    </message>
    <message>
        <source>%1 の音声待ち</source>
        <translation>Waiting for audio on %1</translation>
    </message>
    <message>
        <source>自動保存できません・%1 枚保留中</source>
        <translation>Cannot save automatically - %1 waiting</translation>
    </message>
</context>
<context>
    <name>tarnwell::TForm10</name>
    <message>
        <source>録音デバイス変更</source>
        <translation>Input device change</translation>
    </message>
    <message>
        <source>録音再設定中...</source>
        <translation>Reopening the input device...</translation>
    </message>
</context>
<context>
    <name>tarnwell::TForm2</name>
    <message>
        <source>処理中...</source>
        <translation>Working...</translation>
    </message>
</context>
<context>
    <name>tarnwell::TForm3</name>
    <message>
        <source>ファイル名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tarnwell::TForm4</name>
    <message>
        <source>詳細設定</source>
        <translation>Advanced settings</translation>
    </message>
    <message>
        <source>ロバスト受信（同期自動・傾き補正）</source>
        <translation>Robust reception (auto sync, slant correction)</translation>
    </message>
    <message>
        <source>同期処理</source>
        <translation>Sync processing</translation>
    </message>
    <message>
        <source>同期信号検出判定</source>
        <translation>Sync detection</translation>
    </message>
    <message>
        <source>補足固定・解除値</source>
        <translation>Lock hold/release</translation>
    </message>
    <message>
        <source>完全補足解除値</source>
        <translation>Full lock release</translation>
    </message>
    <message>
        <source>同期補足範囲</source>
        <translation>Lock range</translation>
    </message>
    <message>
        <source>同期信号閾値</source>
        <translation>Sync threshold</translation>
    </message>
    <message>
        <source>制御信号検出時間</source>
        <translation>APT tone time</translation>
    </message>
    <message>
        <source>厳しい</source>
        <translation>Strict</translation>
    </message>
    <message>
        <source>通常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>優しい</source>
        <translation>Loose</translation>
    </message>
    <message>
        <source>ソフト情報</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>tarnwell::TForm5</name>
    <message>
        <source>色処理の設定</source>
        <translation>Palette settings</translation>
    </message>
    <message>
        <source>サンプル</source>
        <translation>Sample</translation>
    </message>
    <message>
        <source>強</source>
        <translation>Hi</translation>
    </message>
    <message>
        <source>弱</source>
        <translation>Lo</translation>
    </message>
    <message>
        <source>色処理の種類</source>
        <translation>Palette</translation>
    </message>
    <message>
        <source>モノトーン</source>
        <translation>Grey</translation>
    </message>
    <message>
        <source>色温度</source>
        <translation>Heat</translation>
    </message>
    <message>
        <source>ブルーレイ</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>反転</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tarnwell::TForm6</name>
    <message>
        <source>ビットマップ種類選択</source>
        <translation>Picture type</translation>
    </message>
    <message>
        <source>画像方向</source>
        <translation>Orientation</translation>
    </message>
    <message>
        <source>横</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <source>縦</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>画像種類</source>
        <translation>Picture size</translation>
    </message>
    <message>
        <source>現在の表示画像</source>
        <translation>As displayed</translation>
    </message>
    <message>
        <source>クリップボードへ出力</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tarnwell::TForm8</name>
    <message>
        <source>自動保存の設定</source>
        <translation>Auto save settings</translation>
    </message>
    <message>
        <source>自動データ保存先フォルダ</source>
        <translation>Auto save folder</translation>
    </message>
    <message>
        <source>画像保存時のサイズ</source>
        <translation>Picture size</translation>
    </message>
    <message>
        <source>掃引最大幅到達時の動作</source>
        <translation>At the sweep&apos;s end</translation>
    </message>
    <message>
        <source>掃引を再スタート</source>
        <translation>Restart the sweep</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tarnwell::TForm9</name>
    <message>
        <source>入力デバイスの選択</source>
        <translation>Input device</translation>
    </message>
    <message>
        <source>入力デバイス名</source>
        <translation>Input device</translation>
    </message>
    <message>
        <source>選択</source>
        <translation>In use</translation>
    </message>
    <message>
        <source>デバイス選択</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>ﾎﾞﾘｭｰﾑｺﾝﾄﾛｰﾙ</source>
        <translation>Volume control</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>録音レベルを調整するプログラムが見つかりません。
pavucontrol などの音量調整プログラムをインストールしてください。</source>
        <translation>No program to set the recording level was found.
Install a volume control such as pavucontrol.</translation>
    </message>
</context>
</TS>
