REM 円・円環ソリッドを三角・四角ソリッドに変換 (Tamsu)
REM #jww
REM #cd
REM #h1
REM #hc 変換する円ソリッド・円環ソリッドを範囲選択して下さい
REM #g1
REM #zz
REM #zw
REM #zc
REM #ht10
REM #ht20
REM #e
@echo off
rem Tamsu for Jw_cad. The lines above are read by Jw_cad: the description, then
rem the directives up to #e. #cd puts JWC_TEMP.TXT beside this file, #ht10 and
rem #ht20 keep blocks and curve groups out of the selection, since neither would
rem come back intact.
rem
rem Jw_cad reads JWC_TEMP.TXT back once this file has ended, so the dialog
rem program is started with start /wait. A 32-bit cmd.exe on 64-bit Windows
rem reports x86 in PROCESSOR_ARCHITECTURE and AMD64 in PROCESSOR_ARCHITEW6432.
setlocal
set "TAMSU_EXE=tamsu32.exe"
if /i "%PROCESSOR_ARCHITECTURE%"=="AMD64" set "TAMSU_EXE=tamsu64.exe"
if /i "%PROCESSOR_ARCHITEW6432%"=="AMD64" set "TAMSU_EXE=tamsu64.exe"
if not exist "%~dp0%TAMSU_EXE%" goto missing
cd /d "%~dp0"
start "" /wait "%~dp0%TAMSU_EXE%"
goto :eof

rem Without the program Jw_cad shows this line as an error and changes nothing.
:missing
>"%~dp0JWC_TEMP.TXT" echo he%TAMSU_EXE% が見つかりません。zip の中身をすべて同じフォルダに展開して下さい。
