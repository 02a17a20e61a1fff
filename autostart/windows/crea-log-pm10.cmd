@echo off
rem Starts Crea_log_PM10 for an unattended station: in the folder of the log
rem (a scheduled task starts in C:\Windows\System32 otherwise), on the port
rem below, keeping the old log.
rem
rem   crea-log-pm10.cmd [folder of the log]
rem
rem Put this file beside Crea_log_PM10.exe and set PORT (and LOG_FOLDER, used
rem when no folder is given) below.
rem
rem At each logon, as a scheduled task (one line, in a command prompt):
rem   schtasks /Create /SC ONLOGON /TN "Crea_log_PM10" /TR "\"C:\Crea_log_PM10\crea-log-pm10.cmd\" \"C:\Crea_log_PM10\dati\""
rem The task runs in the console of the user who logs on, so its window shows
rem the records. Remove it with: schtasks /Delete /TN "Crea_log_PM10" /F
rem
rem Or with a shortcut in the Startup folder: Win+R, type shell:startup and
rem press Enter; in that folder right-click, New, Shortcut, and give as the
rem item: "C:\Crea_log_PM10\crea-log-pm10.cmd" "C:\Crea_log_PM10\dati"
rem
rem CREA_LOG_PROGRAM, when set, is run instead of the Crea_log_PM10.exe beside
rem this file.
setlocal
set "PORT=1"
set "LOG_FOLDER=%USERPROFILE%\Crea_log_PM10"
set "PROGRAM=%~dp0Crea_log_PM10.exe"
if defined CREA_LOG_PROGRAM set "PROGRAM=%CREA_LOG_PROGRAM%"
if not "%~1"=="" set "LOG_FOLDER=%~1"

rem The full path, as cd leaves it in CD.
for %%I in ("%LOG_FOLDER%") do set "LOG_FOLDER=%%~fI"
if not exist "%LOG_FOLDER%\" mkdir "%LOG_FOLDER%"
cd /d "%LOG_FOLDER%"
rem Compared rather than taken from cd's status, which Wine's cmd gets wrong;
rem goto rather than a block, which a ")" in the folder's name would end.
if /i "%CD%"=="%LOG_FOLDER%" goto run
echo Impossibile aprire la cartella del log: %LOG_FOLDER%
pause
exit /b 1

:run
"%PROGRAM%" --port %PORT% --keep
exit /b %ERRORLEVEL%
