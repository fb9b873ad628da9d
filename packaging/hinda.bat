@echo off
rem Scores every row of a marks file: drop the file on this one in Explorer,
rem or run "hinda.bat FILE" in cmd. hinded.exe beside this file scores a row
rem a run and leaves the file just after what it used, so each run takes the
rem next row, until one finds the input at its end.
rem Only ASCII is written here: cmd shows these bytes in the console's OEM
rem code page, where an Estonian letter could show as another.
setlocal EnableExtensions DisableDelayedExpansion
set "programm=%~dp0hinded.exe"
if "%~1"=="" (
    echo Lohista hinnete fail faili %~nx0 peale, cmd-s: %~nx0 hinded.txt
    call :oota
    exit /b 1
)
if not exist "%programm%" goto programmita
if not exist "%~1" goto puudub
set ridu=0
call :hinda <"%~1"
set staatus=%errorlevel%
echo.
echo Hinnatud ridu: %ridu%
rem 1 is the run that found the input at its end; anything else is a fault.
if not "%staatus%"=="1" (
    echo Viga: hinded.exe andis staatuse %staatus%
    call :oota
    exit /b 1
)
echo Fail sai otsa: "Sisend sai otsa" kohe "Sisesta 1. hinne:" peale ei ole viga.
call :oota
exit /b 0

:puudub
echo Faili ei ole: "%~1"
call :oota
exit /b 1

rem Copied away from the folder of hinded.exe.
:programmita
echo Programmi ei ole: "%programm%"
call :oota
exit /b 1

rem Any status but 0 ends the loop: a negative one, as of a crash, too.
:hinda
"%programm%"
if %errorlevel% neq 0 exit /b %errorlevel%
set /a ridu+=1
goto hinda

rem The window closes when this ends.
:oota
echo Akna sulgemiseks vajuta Enter
pause >nul
exit /b
